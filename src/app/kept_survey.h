// A survey kept because its mail did not go out: one private folder each,
// "survey-YYYYMMDD-HHMMSS[-N]" in the user's state folder, holding the
// report to read, the archive the mail would have carried, and the results
// that sending it again needs ("results.kept": the customer fields, the three
// result texts and what ran and succeeded; never the mail settings, which
// come from the settings of the run that sends it).
#pragma once

#include <string>

#include "report/survey_report.h"

namespace vela {

inline constexpr char kKeptReportName[] = "report.txt";
inline constexpr char kKeptArchiveName[] = "survey.zip";
inline constexpr char kKeptResultsName[] = "results.kept";

// The results of IN as "results.kept" holds them.
std::string KeptResultsText(const SurveyReportInputs& in);

// Reads TEXT back into the result members of *IN (the customer fields, the
// three texts, the run flags); the rest of *IN is left alone. False with the
// reason for anything that is not a whole results file of this version.
bool ParseKeptResults(const std::string& text, SurveyReportInputs* in, std::string* error);

// Reads the kept survey in FOLDER: its results into *IN, its files' paths
// into *REPORT, *ARCHIVE (empty when the archive is missing). False with the
// reason when FOLDER is not a kept survey of this user or cannot be read.
bool ReadKeptSurvey(const std::string& folder, SurveyReportInputs* in, std::string* report, std::string* archive,
                    std::string* error);

// The newest kept survey in STATE_FOLDER (by the time in its name), or ""
// when there is none.
std::string NewestKeptSurvey(const std::string& state_folder);

// Removes the kept survey FOLDER with the files it holds; a folder that is not
// one (a link, a name of another form, a file of another name inside) is left
// alone. False with the reason when anything stays.
bool RemoveKeptSurvey(const std::string& folder, std::string* error);

}  // namespace vela
