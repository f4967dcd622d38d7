#pragma once
// The catalog's own request to the service: the manifest, anonymous and
// conditional on the entity tag of the copy at hand.
#include "lib/core/catalog/catalog.h"
#include "runtime/task.h"

#include <QString>
#include <optional>

namespace mer {

class ApiClient;

struct ManifestResponse {
    bool notModified = false;
    std::optional<CatalogManifest> manifest;
    std::optional<QString> etag;
};

// Unsigned; a 304 gives notModified. The ApiClient must outlive the task.
rt::Task<ManifestResponse> fetchManifest(ApiClient& api, std::optional<QString> etag);

}  // namespace mer
