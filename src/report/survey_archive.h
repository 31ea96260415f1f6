// The report archive: a ZIP file holding one file, protected with traditional
// PKWARE encryption (what Info-ZIP's -P writes and every unzip opens). Made
// with libzip.
#pragma once

#include <string>

namespace vela {

// Creates (replacing) ZIPPATH with the file SOURCEPATH stored as ENTRYNAME and
// encrypted with PASSWORD. False when the source is missing or anything fails;
// no partial archive is left then.
bool CreateSurveyArchive(const std::string& zipPath, const std::string& sourcePath,
                         const std::string& entryName, const std::string& password,
                         std::string* error = nullptr);

}  // namespace vela
