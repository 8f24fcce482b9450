// Files built into the program: layouts and pictures. forms_embed() in forms/CMakeLists.txt turns
// a list of files into a header that defines one such table.
#pragma once

#include <span>
#include <string_view>

namespace tessaline::forms {

struct Resource {
  std::string_view name;  // the file's name, without its folder
  std::span<const unsigned char> bytes;

  std::string_view Text() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

using ResourceTable = std::span<const Resource>;

// The resource of that name, or null.
const Resource* LookupResource(ResourceTable table, std::string_view name);

}  // namespace tessaline::forms
