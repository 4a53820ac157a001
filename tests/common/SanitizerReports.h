// Sanitizer reports of the programs a test starts. The sanitizer run (scripts/sanitize/run-suite.sh) sends
// them to files (log_path) instead of standard error: a test that expects a failing exit or throws the
// output away would not see a report there, and an error report exits with 1 like an ordinary refusal.
#pragma once
#include <sys/types.h>

#include <string>

namespace kit {

// Reads and removes the report file of the process `pid`; empty when it wrote none or no log_path is set.
// What is taken here is not counted again by the run's final look for reports nobody claimed.
std::string TakeSanitizerReport(pid_t pid);

// Fails the running test when the process `pid` (named `program` in the message) wrote a report.
void FailOnSanitizerReport(pid_t pid, const std::string& program);

}  // namespace kit
