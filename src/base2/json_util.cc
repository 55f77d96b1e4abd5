/*
 * Wraps nlohmann::json for parsing, dotted-path stores, merging and writing. Parsing first scans
 * the nesting depth, so no recursive parse runs on text nested too deeply.
 */
#include "base2/json_util.h"

namespace base2 {

// Brackets inside strings are not counted; a backslash skips the next character so an escaped
// quote does not end the string.
bool JsonNestingWithinLimit(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;  // the escaped character
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

Json ParseJson(std::string_view text) {
  if (!JsonNestingWithinLimit(text)) return Json(Json::value_t::discarded);
  // With exceptions off, bad syntax returns a discarded value instead of throwing.
  return Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

std::optional<Json> ParseJsonObject(std::string_view text) {
  Json parsed = ParseJson(text);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

void SetPath(Json& object, std::string_view dotted_path, Json value) {
  Json* current = &object;
  size_t start = 0;
  for (size_t dot; (dot = dotted_path.find('.', start)) != std::string_view::npos; start = dot + 1) {
    // For "a.b.c", "a" and then "b" are walked or created, and any non-object member is replaced
    // on the way.
    Json& child = (*current)[std::string(dotted_path.substr(start, dot - start))];
    if (!child.is_object()) child = Json::object();
    current = &child;
  }
  (*current)[std::string(dotted_path.substr(start))] = std::move(value);
}

void DeepMerge(Json& target, const Json& source) {
  for (auto member = source.begin(); member != source.end(); ++member) {
    auto existing = target.find(member.key());
    if (member->is_object() && existing != target.end() && existing->is_object()) {
      // Only objects on both sides are merged recursively; arrays are replaced whole.
      DeepMerge(*existing, *member);
    } else {
      target[member.key()] = *member;
    }
  }
}

std::string WriteJson(const Json& value) {
  // An indent of -1 gives compact text, and with ensure_ascii off, UTF-8 is written as it is.
  return value.dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
}

}  // namespace base2
