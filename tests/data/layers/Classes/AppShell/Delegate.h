#pragma once

#include "Classes/Model/Record.h"
