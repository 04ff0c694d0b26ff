#pragma once

#include "Classes/AppShell/Delegate.h"
#include "Platform/Foundation/Value.h"
