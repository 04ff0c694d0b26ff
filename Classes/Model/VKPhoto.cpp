#include "Classes/Model/VKPhoto.h"

std::shared_ptr<VKPhoto> VKPhoto::initWithDataBase()
{
    return std::shared_ptr<VKPhoto>(new VKPhoto());
}
