#pragma once

#include <memory>
#include <vector>

class VKAnnotation;

// Where touch handlers find the annotations they act on.
class VKEventHandlerDataSource {
public:
    using Annotations = std::vector<std::shared_ptr<VKAnnotation>>;

    virtual ~VKEventHandlerDataSource() = default;

    virtual const Annotations& annotations() const = 0;
    virtual const Annotations& selectedAnnotations() const = 0;
};
