/*
 * Defines the row writer's virtual destructor out of line, with nothing to do.
 */
#include "Classes/Model/VKMediaRowWriter.h"

VKMediaRowWriter::~VKMediaRowWriter() = default;
