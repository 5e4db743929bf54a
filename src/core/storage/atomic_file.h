#pragma once

#include <QByteArray>
#include <QString>

// Replaces a whole file so that a crash or a power cut at any moment leaves
// either the old contents or the new ones, never a torn mix: the bytes go to a
// temporary file in the same folder, are flushed to the disk, and the
// temporary file is renamed over the target.
namespace atomicfile {

// False with a readable reason in *error when the file could not be written;
// the old file is then untouched.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Leftover temporary files of writes cut short by a crash carry this marker
// in their names (".<name>.veltra-tmp-XXXXXX").
inline constexpr char tempMarker[] = ".veltra-tmp-";

// Deletes such leftovers directly inside dir that are older than
// minAgeSeconds (younger ones may belong to a write under way in another
// instance). Returns how many were deleted.
int removeStaleTempFiles(const QString& dir, int minAgeSeconds = 600);

} // namespace atomicfile
