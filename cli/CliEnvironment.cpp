/*
 * Sends messages to the error stream and the run's record; a note silenced by quiet or JSON is
 * still recorded.
 */
#include "cli/CliEnvironment.h"

namespace wendrix::cli {

void Complain(CliEnvironment& env, const std::string& text) {
  env.err << "wendrix: " << text << '\n';
  env.record.messages.push_back(text);
}

void Note(CliEnvironment& env, const CommonOptions& options, const std::string& text) {
  if (!options.quiet && !options.json) env.err << text << '\n';
  env.record.messages.push_back(text);
}

}  // namespace wendrix::cli
