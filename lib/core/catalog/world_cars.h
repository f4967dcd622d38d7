#pragma once
// The world car list: a compact gzip-packed list of the world's makes, models
// and variants that is merged into the service catalog so the vehicle picker
// offers both. Entries the catalog already has keep their detail.
#include "lib/core/catalog/catalog.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>

namespace mer {

// The largest list a world car file may unpack to.
inline constexpr std::size_t kWorldListMaxBytes = std::size_t(256) << 20;

// Unpacks gzip data (one member or several in a row). Nullopt when the data
// is not valid gzip (bad header, bad checksum, cut short, trailing bytes) or
// unpacks to more than `maxBytes`.
std::optional<QByteArray> gunzip(const QByteArray& bytes, std::size_t maxBytes = kWorldListMaxBytes);

// The catalog with the world car list (gzip bytes) merged in, or nullopt when
// the list cannot be used: the list is merged whole or not at all. Never
// throws; shares nothing with the caller but its inputs and its result, so it
// may run on any thread.
std::optional<CatalogBundle> addWorldCars(const CatalogBundle& bundle, const QByteArray& gzipBytes);

// The trim line of a world variant in one language ("ar", "ckb", "en", "es",
// "fr"): the trim text and the engine (size in litres, "T" turbo, "D"
// diesel) joined by " · ", or the words for "all versions" when both are empty.
QString worldTrim(const QString& trim, const QString& engine, QStringView language);

}  // namespace mer
