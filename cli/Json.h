#pragma once

#include <string>
#include <string_view>

namespace wendrix::cli {

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

// Builds one JSON object (or array) member by member, for the one line `--json` prints.
class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view text);
  JsonObject& Add(std::string_view key, const char* text) {
    return Add(key, std::string_view(text));
  }
  JsonObject& Add(std::string_view key, bool value);
  JsonObject& Add(std::string_view key, long long value);
  JsonObject& Add(std::string_view key, int value) {
    return Add(key, static_cast<long long>(value));
  }
  // A value that is already JSON: a number as the parameter file writes it, an object, an array.
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  std::string Text() const { return "{" + members_ + "}"; }

 private:
  std::string members_;
};

}  // namespace wendrix::cli
