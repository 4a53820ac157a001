// Sanitizer reports of the programs a test starts. The sanitizer run (scripts/sanitize/run-suite.sh) sends
// AddressSanitizer's and LeakSanitizer's reports to files (log_path), so that a program whose output a test
// throws away still leaves them; UndefinedBehaviorSanitizer beside AddressSanitizer writes to standard error
// whatever log_path says, so its reports are looked for in the program's output.
#pragma once
#include <sys/types.h>

#include <string>

namespace kit {

// Reads and removes the report file of the process `pid`; empty when it wrote none or no log_path is set.
// What is taken here is not counted again by the run's final look for reports nobody claimed.
std::string TakeSanitizerReport(pid_t pid);

// Whether a program's output holds a sanitizer report.
bool HoldsSanitizerReport(const std::string& output);

// Fails the running test when the ended process `pid` (named `program` in the message) left a report, in a
// file of its own or in its `output`.
void FailOnSanitizerReport(pid_t pid, const std::string& program, const std::string& output);

}  // namespace kit
