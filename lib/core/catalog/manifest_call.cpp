/*
 * Sends the conditional manifest request in one coroutine and turns the reply into either a bare
 * not-modified flag or a parsed manifest with its new tag.
 */
#include "lib/core/catalog/manifest_call.h"

#include "lib/core/service/api_client.h"

namespace mer {

rt::Task<ManifestResponse> fetchManifest(ApiClient& api, std::optional<QString> etag) {
    ApiHeaders extra;
    if (etag && !etag->isEmpty()) extra.emplace_back(QStringLiteral("If-None-Match"), *etag);
    ApiSendOptions options{.auth = false, .headers = std::move(extra)};
    const auto response = co_await api.send("GET", api.apiUrl(QStringLiteral("/catalog/manifest")), std::move(options));
    ManifestResponse out;
    // Must come before readJson, since a 304 reply has no body to parse.
    if (response.status == 304) {
        out.notModified = true;
        co_return out;
    }
    out.manifest = CatalogManifest::fromJson(ApiClient::readJson(response));
    const QByteArray tag = response.header("etag");
    if (!tag.isNull()) out.etag = QString::fromUtf8(tag);
    co_return out;
}

}  // namespace mer
