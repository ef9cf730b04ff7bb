// The product version that both programs print.
#pragma once
#include <string_view>

namespace quervel {

inline constexpr std::string_view kQuervelVersion = "0.1.0";

}  // namespace quervel
