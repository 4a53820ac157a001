/*
 * Turns a failed CheckFile into a refusal: the reason goes to ReportOnce under a message that
 * names the file's use, and the caller is told to skip the file.
 */
#include "platform/i3d/FileChecks.h"

#include "platform/i3d/EngineInternal.h"

namespace i3d {

bool RefuseDamagedFile(const std::string& path, FileUse use) {
    const std::string why = CheckFile(path, use);
    if (why.empty()) return false;
    const char* what = use == FileUse::Mesh        ? "cannot read mesh"
                       : use == FileUse::HeightMap ? "cannot read height map"
                                                   : "cannot read image";
    ReportOnce(what, path + " (" + why + ")");
    return true;
}

}  // namespace i3d
