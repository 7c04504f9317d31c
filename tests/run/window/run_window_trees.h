#pragma once
// The trees of a run-window test: a source "src/Docs" mirrored into "dst" (its
// backup copies in "dst/Docs"), in a fresh environment with its own set file
// and settings, and the run's process-wide answers cleared.
#include <memory>
#include <string>

#include "run/run_values.h"
#include "scan/shared_values.h"
#include "support/gui_support.h"
#include "ui/dialogs.h"

namespace arvento::test {

struct RunWindowTrees {
    std::unique_ptr<GuiEnvironment> env;
    std::string src, dst, bak;

    void makeTrees()
    {
        env = std::make_unique<GuiEnvironment>();
        src = env->dir() / "src/Docs";
        dst = env->dir() / "dst";
        bak = dst + "/Docs";
        makeDirs(src);
        makeDirs(dst);
        ui::clearShownMessages();
        YesToAll = NoToAll = false;
        StopRequested = 0;
    }

    void removeTrees()
    {
        env.reset();
        YesToAll = NoToAll = false;
        StopRequested = 0;
    }
};

} // namespace arvento::test
