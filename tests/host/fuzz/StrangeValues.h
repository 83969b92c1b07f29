#pragma once

// What a hand editor, another program or a damaged file might put where the plug-in expects a
// number, a preset, a parameter ID or a flat list of parameters.

#include "FuzzRandom.h"

#include <string>

namespace velmor::host::test
{

inline constexpr const char* weirdValues[] {
    "nan", "NaN", "-nan", "+nan", "nan(0x7fc00001)", "inf", "-inf", "+inf", "Infinity", "-Infinity", "INF",
    "1e39", "-1e39", "3.4028236e38", "-3.4028236e38", "1e308", "1.8e308", "-1.8e308", "1e-320", "1e-45", "-0",
    "", " ", "abc", "0x7f", "1,5", "  12  ", "12abc", "1e", "e5", ".", "-", "+", "--1", "1..2", "1e+", "0.5.5",
    "99999999999999999999999999", "-99999999999999999999999999", "2147483647", "-2147483648", "2147483648",
    "4294967296", "18446744073709551616", "0.4999999", "0.5", "0.50000001", "1.0000001", "-0.0000001", "true",
    "false", "yes", "1/8 D", "\t7", "\xd9\xa3", "\xef\xbc\x91", "1e+9999999999", "1e-9999999999", "0e99999",
    "-2000", "2000.05", "20001", "11.5", "12", "-1", "3", "2.5", "0.0001", "1999.99999", "9.99999e2"
};

inline constexpr const char* presetValues[] {
    "", "0", "1", "2", "3", "4", "5", "9", "-1", "-3", "2.7", "abc", " 3", "0x3", "2147483647", "-2147483648",
    "2147483648", "4294967295", "4294967296", "-4294967296", "-6442450944", "99999999999999999999", "1e10",
    "nan", "inf", "-0", "+2", "\xd9\xa3"
};

inline constexpr const char* rawValues[] {
    "&#x41;", "&#65;", "&#0;", "&#x0;", "&#x110000;", "&#xFFFFFFFF;", "&#99999999999;", "&#x", "&#", "&",
    "&unknown;", "&amp", "&lt;&gt;", "&#x0d;&#x0a;", "&#xD800;", "<", ">", "\"", "a\"b", "&#x2F;&gt;",
    "\xc0\x80", "\xff\xfe", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "1\x01"
                                                                            "2"
};

/** A number, or not, some hundreds to a hundred thousand characters long. */
std::string makeHugeValue (FuzzRandom& random);

/** Mostly near misses of the plug-in's own IDs, escaped for an attribute. */
std::string randomIdentifier (FuzzRandom& random);

/** Elements of one tag nested around the deepest the parser accepts, and far beyond. */
std::string deepNesting (FuzzRandom& random, const std::string& tag);

} // namespace velmor::host::test
