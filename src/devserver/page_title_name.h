// PageTitleName: the name a device's web page title gives it, the last name the
// device server offers for a device that announces none of its own. Many
// devices with a web page and nothing else (cameras, thermostats, routers,
// printers) put their product or their owner's name in its title.
#pragma once

#include <string>

namespace vela {

// The title TITLE as a name: trimmed, with a trailing login word cut
// ("HomeCam HC-200 Login" gives "HomeCam HC-200"). "" when the title names no
// device: a web server's default or test page, an HTTP status or error page,
// a bare login page or placeholder ("Login", "Index of /", "404 Not Found",
// "Document"), a title with line breaks or control characters, or the maker
// alone (VENDOR, the organisation of the MAC's OUI, or its first word: "AXIS"
// for "Axis Communications AB").
std::string PageTitleName(const std::string& title, const std::string& vendor);

}  // namespace vela
