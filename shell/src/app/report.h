// The report of an error that ends the main task: "Error: " with its chain of causes.
#pragma once

#include <string>

#include "zun/error.h"

namespace zun::app {

std::string error_report(const Error& error);

}  // namespace zun::app
