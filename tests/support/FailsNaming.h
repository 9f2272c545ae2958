#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/KolvexException.h"
#include "platform/TextConversion.h"

// Whether `call` raises an EKolvexException whose message names the file (and the reason, when
// one is given).
inline ::testing::AssertionResult FailsNaming(const std::function<void()>& call, const std::string& fileName,
                                              const std::string& reason = "") {
  try {
    call();
  } catch (const EKolvexException& e) {
    if (e.Message().find(Utf8ToUtf16(fileName)) != std::u16string::npos &&
        e.Message().find(Utf8ToUtf16(reason)) != std::u16string::npos) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the message does not name the file or the reason: " << e.what();
  }
  return ::testing::AssertionFailure() << "no failure";
}
