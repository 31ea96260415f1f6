// Password-protected ZIP archive through libzip.
#include "report/survey_archive.h"

#include <zip.h>

#include <filesystem>

namespace vela {

bool CreateSurveyArchive(const std::string& zipPath, const std::string& sourcePath,
                         const std::string& entryName, const std::string& password,
                         std::string* error) {
  auto fail = [&](const std::string& why, zip_t* za) {
    if (error != nullptr) *error = why;
    if (za != nullptr) zip_discard(za);
    std::error_code ignored;
    std::filesystem::remove(zipPath, ignored);
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::is_regular_file(sourcePath, ec)) return fail("no source file", nullptr);
  int zerr = 0;
  zip_t* za = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
  if (za == nullptr) {
    zip_error_t e;
    zip_error_init_with_code(&e, zerr);
    std::string why = zip_error_strerror(&e);
    zip_error_fini(&e);
    return fail(why, nullptr);
  }
  zip_source_t* src = zip_source_file(za, sourcePath.c_str(), 0, -1);
  if (src == nullptr) return fail(zip_strerror(za), za);
  const zip_int64_t index = zip_file_add(za, entryName.c_str(), src, ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);
    return fail(zip_strerror(za), za);
  }
  if (zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE,
                              password.c_str()) != 0)
    return fail(zip_strerror(za), za);
  if (zip_close(za) != 0) return fail(zip_strerror(za), za);
  return true;
}

}  // namespace vela
