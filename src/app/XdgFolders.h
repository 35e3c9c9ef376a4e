#pragma once

#include <QString>

namespace glyphmint {

// The user's base folders as the XDG base-directory rule gives them: a variable counts only
// when it holds an absolute path; otherwise (unset, empty or relative) the folder under the
// home folder takes its place. No folder is made here.

// $HOME when it is an absolute path, else the home folder of the password database's entry for
// the effective user; "/" when neither is there.
QString HomeFolder();

// $XDG_CONFIG_HOME, else the home folder's ".config".
QString ConfigHome();

// $XDG_CACHE_HOME, else the home folder's ".cache".
QString CacheHome();

// $XDG_RUNTIME_DIR; empty when it is not an absolute path, for the rule names no stand-in.
QString RuntimeFolder();

}  // namespace glyphmint
