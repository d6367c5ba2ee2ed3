#pragma once
// The one shape of a host step's outcome: whether it worked and, either
// way, the message for the user (empty when there is nothing to say).
#include <string>
#include <utility>

namespace hostkit {

struct HostResult {
  bool ok = false;
  std::string message;

  static HostResult Success(std::string text = std::string()) { return {true, std::move(text)}; }
  static HostResult Failure(std::string text) { return {false, std::move(text)}; }
};

}  // namespace hostkit
