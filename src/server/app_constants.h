// Constants shared by the application layer (version, names, file names, the
// device server path, the mail template placeholders) and the two folders the
// program uses: the program directory and the temporary directory.
#pragma once

#include <string>

namespace vela {

inline constexpr const char* kAppVersion = "3.1.0";
inline constexpr const char* kAppDisplayName = "Vela導入サポートツール";
inline constexpr const char* kProtocolTcp = "TCP";
inline constexpr const char* kProtocolUdp = "UDP";
inline constexpr const char* kSettingsFileName = "settings.xml";
inline constexpr const char* kEulaFileName = "eula.txt";
inline constexpr const char* kDeviceServerGuessPath = "device-data-list/guess";
inline constexpr const char* kRouteTracePlaceholder = "%T";
inline constexpr const char* kPortCheckPlaceholder = "%P";
inline constexpr const char* kDetectionResultPlaceholder = "%R";
inline constexpr const char* kVersionPlaceholder = "%V";
// Default name, inside the temporary directory, of a body saved to a file.
inline constexpr const char* kDefaultDownloadFileName = "VelaSuvey_DownloadTemp";
// Report folder inside the temporary directory.
inline constexpr const char* kReportFolderName = "VELA SURVEY TOOL2";

// Environment variable that replaces the program directory (tests, installed copies).
inline constexpr const char* kProgramDirEnv = "VELA_PROGRAM_DIR";

// The directory of the running executable (from /proc/self/exe), or the value of
// VELA_PROGRAM_DIR when that is set and non-empty. Ends in "/"; empty when the
// executable's path cannot be read.
std::string ProgramDirectory();

// TMPDIR when set and non-empty, else "/tmp". Ends in "/".
std::string TempDirectory();

}  // namespace vela
