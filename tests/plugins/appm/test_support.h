#pragma once

#include "vorn_test_support.h"

namespace appm_test {
using vorn_test::MessageCapture;
using vorn_test::Session;
}  // namespace appm_test
