#pragma once
// The trees of a run-window test: a source "src/Docs" mirrored into "dst" (its
// backup copies in "dst/Docs"), in a fresh environment with its own set file
// and settings; the main window a test opens its run windows from.
#include <QTest>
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
    // The opener, once the test made it and selected the row to run.
    std::unique_ptr<ui::TForm1> mainForm;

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

    // A test's end: every answer it queued was asked for; then the windows
    // and the trees go.
    void endTest()
    {
        QCOMPARE(pendingAnswers(), 0);
        mainForm.reset();
        removeTrees();
    }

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

    // A run window for mainForm's selected row, created and listed as the
    // opener and the window's showing do it (shown for real when show is
    // set), onto setFile when one is given.
    std::unique_ptr<ui::TForm4> openWindow(bool show = false, const SetFileLocation* setFile = nullptr)
    {
        ui::RunRequest request = requestFor(*mainForm);
        if (setFile)
            request.setFile = *setFile;
        auto form = std::make_unique<ui::TForm4>(mainForm.get(), request);
        controls(*form).Button1->setEnabled(false);
        controls(*form).Button4->setEnabled(false);
        if (show) {
            form->show();
            if (!QTest::qWaitForWindowExposed(form.get()))
                qWarning("window not exposed");
        } else {
            form->FormActivate();
        }
        if (!waitForListing(*form))
            QTest::qFail("the listing did not end", __FILE__, __LINE__);
        return form;
    }
};

} // namespace arvento::test
