// The web addresses the windows open, in one place. The home page is the project's own
// (HOMEPAGE_URL in the top CMakeLists.txt, through the generated version header), because the
// scan report names it too.
//
// The maker's three pages are placeholders under example.com, a domain reserved for
// documentation (RFC 2606), so that no page of anyone else is ever opened in the program's name.
// Replace them with the project's own pages once it has them; the About box shows the home
// page's address as its link text, so it follows.
#pragma once

#include <string>
#include <string_view>

#include "generated/Version.h"

namespace tessaline {

// PLACEHOLDER. The maker's home page: the Help menu's "Homepage" and the About box's link.
inline constexpr std::wstring_view kHomePageAddress = L"" TESSALINE_HOME_PAGE;
// PLACEHOLDER. The maker's page on Facebook: the About box's "like" picture.
inline constexpr std::wstring_view kFacebookPageAddress =
    L"https://www.example.com/tessaline/facebook";
// PLACEHOLDER. The maker's page on Twitter: the About box's "tweet" picture.
inline constexpr std::wstring_view kTwitterPageAddress =
    L"https://www.example.com/tessaline/twitter";
// The web search the list's "Search on Google" command uses, up to and including "q=": the
// searched text follows as the one value of the key "q".
inline constexpr std::wstring_view kWebSearchAddress = L"https://www.google.com/search?q=";

// The text as one URL query value: its UTF-8 bytes, each byte other than an ASCII letter, digit,
// "-", ".", "_" or "~" written as "%" and two upper-case hexadecimal digits. Spaces, "&", "#",
// "+" and "%" are all encoded, so the whole text arrives as one value.
std::wstring EncodeQueryValue(std::wstring_view text);

// The search address for the text: kWebSearchAddress followed by the encoded text.
std::wstring WebSearchAddress(std::wstring_view text);

}  // namespace tessaline
