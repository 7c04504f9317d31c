#pragma once
// The trees of a run-window test: a source "src/Docs" mirrored into "dst" (its
// backup copies in "dst/Docs"), in a fresh environment with its own set file
// and settings.
#include <memory>
#include <string>

#include "sets/backup_set.h"
#include "sets/profile_file.h"
#include "support/gui_support.h"
#include "support/run_window.h"
#include "support/window_controls.h"
#include "ui/main/TForm1.h"
#include "ui/run/TForm4.h"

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
    }

    void removeTrees() { env.reset(); }

    // What the main window hands a run window for its selected row.
    ui::RunRequest requestFor(const ui::TForm1& main) const
    {
        ui::RunRequest request;
        const ProfileFile file(env->setFile());
        request.set = ReadSet(file, main.SelectedSetId());
        request.caption = main.SelectedCaption();
        request.messageOrigin = main.frameGeometry().topLeft();
        request.setFile = env->sets();
        return request;
    }
};

} // namespace arvento::test
