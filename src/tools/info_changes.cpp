/*
 * Compares two JSON descriptions of a file's tags and lists the differences, then prints such a
 * list as text. DescribeChanges goes through the ID3v1 fields first, then the ID3v2 version and
 * frames, and appends each difference to one array. WriteChanges relies on the entry shapes built
 * there: the "change" word decides which other members it reads, so a new kind of entry needs a
 * branch in both.
 */
#include "tools/info_changes.h"

#include <ostream>
#include <string>
#include <vector>

#include "tools/info_frames.h"

namespace sondrel {

using json = nlohmann::ordered_json;

namespace {

constexpr const char* kFrameIdentity[] = {
    "id", "text_description", "language", "picture_type", "element_id", "owner", "email"};
constexpr const char* kID3v1Fields[] = {"version", "title",   "artist", "album",
                                        "year",    "comment", "track",  "genre"};

json Change(const char* tag, const char* change) { return {{"tag", tag}, {"change", change}}; }

// Keys are added in the order of kFrameIdentity, whatever their order in the frame. ordered_json
// compares objects with their order, so this keeps equal identities equal.
json IdentityOf(const json& frame) {
  json identity = json::object();
  for (const char* key : kFrameIdentity)
    if (frame.contains(key)) identity[key] = frame[key];
  return identity;
}

// A frame that differs only in its size in the tag is the same frame.
bool SameContent(json a, json b) {
  a.erase("size");
  b.erase("size");
  return a == b;
}

// Pairs each old frame with the first unpaired new frame of equal identity. Of two old frames with
// the same identity and one such new frame, the first is paired and the second reported as
// removed. Removed and changed frames come in the old order, added ones after them in the new
// order.
void FrameChanges(const json& before, const json& after, json& changes) {
  std::vector<bool> matched(after.size(), false);
  for (const auto& old : before) {
    const json identity = IdentityOf(old);
    // after.size() stands for "none found"; the loop ends as soon as `found` holds a real index.
    size_t found = after.size();
    for (size_t i = 0; i < after.size() && found == after.size(); ++i)
      if (!matched[i] && IdentityOf(after[i]) == identity) found = i;
    if (found == after.size()) {
      json change = Change("id3v2", "removed");
      change["id"] = old["id"];
      change["before"] = old;
      change["after"] = nullptr;
      changes.push_back(change);
      continue;
    }
    // Marked even when the content is equal, or the last loop would report the frame as added.
    matched[found] = true;
    if (SameContent(old, after[found])) continue;
    json change = Change("id3v2", "changed");
    change["id"] = old["id"];
    change["before"] = old;
    change["after"] = after[found];
    changes.push_back(change);
  }
  for (size_t i = 0; i < after.size(); ++i) {
    if (matched[i]) continue;
    json change = Change("id3v2", "added");
    change["id"] = after[i]["id"];
    change["before"] = nullptr;
    change["after"] = after[i];
    changes.push_back(change);
  }
}

void TagPresence(const char* tag, const json& before, const json& after, json& changes) {
  if (before.is_null() && !after.is_null()) changes.push_back(Change(tag, "tag added"));
  if (!before.is_null() && after.is_null()) changes.push_back(Change(tag, "tag removed"));
}

std::string Shown(const json& value) {
  return value.is_string() ? "\"" + value.get<std::string>() + "\"" : value.dump();
}

}  // namespace

// Both arguments must have the members "id3v1" and "id3v2", null for a missing tag: operator[] on
// a const object does not create a missing key.
json DescribeChanges(const json& before, const json& after) {
  json changes = json::array();
  const json& v1Before = before["id3v1"];
  const json& v1After = after["id3v1"];
  TagPresence("id3v1", v1Before, v1After, changes);
  // A removed ID3v1 tag gives the one entry "tag removed" and no fields.
  if (!v1After.is_null()) {
    for (const char* field : kID3v1Fields) {
      const json old = v1Before.is_null() ? json(nullptr) : v1Before[field];
      if (old == v1After[field]) continue;
      // A new tag: the fields it fills.
      const json& now = v1After[field];
      // Applies to a new tag alone: its empty text, zero numbers and version are left out. In a
      // tag that was there before, a title going from "Lied" to "" is still reported.
      if (old.is_null() && (now == "" || now == 0 || std::string(field) == "version")) continue;
      json change = Change("id3v1", "field");
      change["field"] = field;
      change["before"] = old;
      change["after"] = v1After[field];
      changes.push_back(change);
    }
  }
  const json& v2Before = before["id3v2"];
  const json& v2After = after["id3v2"];
  TagPresence("id3v2", v2Before, v2After, changes);
  if (!v2Before.is_null() && !v2After.is_null() && v2Before["version"] != v2After["version"]) {
    json change = Change("id3v2", "version");
    change["before"] = v2Before["version"];
    change["after"] = v2After["version"];
    changes.push_back(change);
  }
  // A missing tag counts as one without frames, so a new or removed ID3v2 tag also lists each of
  // its frames as added or removed.
  FrameChanges(v2Before.is_null() ? json::array() : v2Before["frames"],
               v2After.is_null() ? json::array() : v2After["frames"], changes);
  return changes;
}

void WriteChanges(const json& changes, std::ostream& out) {
  if (changes.empty()) {
    out << "  Would change nothing.\n";
    return;
  }
  out << "  Would change (nothing written):\n";
  for (const auto& c : changes) {
    const std::string change = c["change"].get<std::string>();
    const std::string tag = c["tag"].get<std::string>() == "id3v1" ? "ID3v1" : "ID3v2";
    out << "          " << tag;
    if (change == "tag added" || change == "tag removed") {
      out << " " << change << "\n";
    } else if (change == "version") {
      out << " version " << c["before"].get<std::string>() << " -> "
          << c["after"].get<std::string>() << "\n";
    } else if (change == "field") {
      out << " " << c["field"].get<std::string>() << ": " << Shown(c["before"]) << " -> "
          << Shown(c["after"]) << "\n";
    } else {
      // Frame entries. The side that is null is not passed on: "added" shows the new content,
      // "removed" the old, "changed" both with an arrow between.
      out << " " << c["id"].get<std::string>() << " " << change << ": ";
      if (change != "added") out << FrameContentText(c["before"]);
      if (change == "changed") out << " -> ";
      if (change != "removed") out << FrameContentText(c["after"]);
      out << "\n";
    }
  }
}

}  // namespace sondrel
