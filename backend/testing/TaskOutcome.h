#pragma once
// Test helper: records how an awaited task ended (its value, or the kind and text of its failure), so a test can
// start it on a component, run frames until it is done and look. TaskFixture<Base> adds RunTask to an engine fixture.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "backend/QamReply.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Task.h"

namespace Zor::Backend::Testing {

template <class T>
struct TaskOutcome {
  enum class Failure { None, Canceled, TimedOut, Request, InvalidOperation, Other };
  bool done = false;
  /// The value of a task that returned one (true for a task without a result).
  std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
  Failure failure = Failure::None;
  std::string error;  ///< what() of the failure
};

/// Awaits `task` and records its end into `out` (which must outlive the routine).
template <class T>
engine::Routine Record(engine::Task<T> task, TaskOutcome<T>& out) {
  using Failure = typename TaskOutcome<T>::Failure;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out.value = true;
    } else {
      out.value = co_await task;
    }
  } catch (const engine::OperationCanceled& e) {
    out.failure = Failure::Canceled;
    out.error = e.what();
  } catch (const engine::TimeoutError& e) {
    out.failure = Failure::TimedOut;
    out.error = e.what();
  } catch (const QamRequestError& e) {
    out.failure = Failure::Request;
    out.error = e.what();
  } catch (const std::logic_error& e) {
    out.failure = Failure::InvalidOperation;
    out.error = e.what();
  } catch (const std::exception& e) {
    out.failure = Failure::Other;
    out.error = e.what();
  }
  out.done = true;
}

/// An engine fixture (EngineTest or one built on it) that runs tasks to their end.
template <class Base>
class TaskFixture : public Base {
 protected:
  /// Starts `task` on `owner` and runs frames until it has ended (at most `timeoutSeconds`).
  template <class T>
  TaskOutcome<T> RunTask(engine::Component* owner, engine::Task<T> task, double timeoutSeconds = 15.0) {
    TaskOutcome<T> out;
    owner->StartCoroutine(Record(std::move(task), out));
    EXPECT_TRUE(this->RunUntil([&] { return out.done; }, timeoutSeconds));
    return out;
  }
};

}  // namespace Zor::Backend::Testing
