// The world car list. An even first byte: the rest is the unpacked list,
// packed here so the fuzzer reaches the list reader and the merge; an odd
// one: the rest is handed to gunzip and the merge as it is.
#include "lib/core/catalog/catalog.h"
#include "lib/core/catalog/world_cars.h"
#include "runtime/json.h"

#include <QByteArray>
#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace {

QByteArray gzipOf(const QByteArray& plain) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    QByteArray out(qsizetype(deflateBound(&zs, uLong(plain.size())) + 32), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    zs.avail_in = uInt(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

const mer::CatalogBundle& catalog() {
    static const mer::CatalogBundle bundle = mer::CatalogBundle::fromJson(rt::parseJson(std::string_view(R"({
      "revision": 7, "schemaVersion": 1, "capabilityKeys": ["carplay"],
      "markets": [{"code": "IQ", "names": {"en": "Iraq"}}],
      "makes": [{"id": "toyota", "names": {"en": "Toyota", "ar": "تويوتا"}}, {"id": "lada", "names": {"en": "Lada"}}],
      "models": [{"id": "corolla", "makeId": "toyota", "names": {"en": "Corolla"}},
                 {"id": "niva", "makeId": "lada", "names": {"en": "Niva"}}],
      "variants": [{"id": "corolla-2020", "modelId": "corolla", "market": "IQ", "powertrain": "petrol"}]
    })")));
    return bundle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray packed = (data[0] & 1) ? rest : gzipOf(rest);
    if (data[0] & 1) (void)mer::gunzip(packed, std::size_t(1) << 20);
    if (const auto merged = mer::addWorldCars(catalog(), packed)) {
        for (const mer::Variant& v : merged->variants()) {
            (void)mer::worldTrim(v.id, v.id, u"ar");
        }
    }
    return 0;
}
