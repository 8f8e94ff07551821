// The JSON documents idehost prints with --json. Their shape is the JSON Schema
// host/cli/idehost.schema.json; every document names the schema version and its kind,
// and carries every key of its kind (null where there is nothing).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace host::cli {

// Changes when a document changes shape in a way an existing reader would misread.
inline constexpr const char* kSchemaVersion = "idehost/2";

// {"schema": ..., "kind": kind}
inline nlohmann::ordered_json Document(std::string_view kind) {
  return nlohmann::ordered_json{{"schema", kSchemaVersion}, {"kind", kind}};
}

// file and line: where the failure is (a script's line, a form file's); empty and 0 for
// none, written as null.
inline nlohmann::ordered_json ErrorDocument(const std::string& message, int exitCode,
                                            const std::string& file = {}, int line = 0) {
  nlohmann::ordered_json doc = Document("error");
  doc["error"] = message;
  doc["file"] = file.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(file);
  doc["line"] = line > 0 ? nlohmann::ordered_json(line) : nlohmann::ordered_json(nullptr);
  doc["exitCode"] = exitCode;
  return doc;
}

// A text, or null when it is empty.
inline nlohmann::ordered_json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace host::cli
