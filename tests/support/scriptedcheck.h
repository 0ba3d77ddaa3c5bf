#pragma once

#include "backup/filecheck.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// A check of the database file whose result and end the test decides: it ends with `result`
// once `held` is false (at once without one), or when it is stopped.
class ScriptedCheck : public FileCheck
{
public:
    explicit ScriptedCheck(const QString &result, std::shared_ptr<std::atomic<bool>> held = {})
        : FileCheck([result, held](const std::function<bool()> &goOn) {
              while (held && *held && goOn())
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              return result;
          })
    {
    }
};
