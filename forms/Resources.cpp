#include "forms/Resources.h"

namespace tessaline::forms {

const Resource* LookupResource(ResourceTable table, std::string_view name) {
  for (const Resource& r : table)
    if (r.name == name) return &r;
  return nullptr;
}

}  // namespace tessaline::forms
