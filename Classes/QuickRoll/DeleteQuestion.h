#pragma once

#include <memory>
#include <string>
#include <vector>

class VKMedia;

// What the browser asks before it deletes media: the question names videos as videos, so that a
// person deleting a movie is not asked about photos.
std::string deleteQuestion(const std::vector<std::shared_ptr<VKMedia>>& media);
