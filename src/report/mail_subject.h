// The mail subject: the settings' subject template with "%V" replaced by the
// application version, cleaned of conversion codes the formatter must not see,
// and formatted as a date-time format with the current local time.
#pragma once

#include <ctime>
#include <string>

#include "server/app_constants.h"

namespace vela {

// Codes outside the supported set become "__"; any other stray "%" becomes "_".
std::string SanitizeSubjectFormat(const std::string& format);

// The subject for TEMPLATE (UTF-8) at local time NOW: at most 100 characters,
// "No Subject" when nothing is left.
std::string BuildMailSubject(const std::string& subjectTemplate, const std::tm& now,
                             const std::string& version = kAppVersion);

// The same at the current local time.
std::string BuildMailSubjectNow(const std::string& subjectTemplate);

}  // namespace vela
