// Editing scripts and the project text they must leave (scripts/NAME.txt
// and scripts/NAME.qpr): each script's first lines say what it shows.

#include "EditFixture.h"

namespace qx::test {
namespace {

class ScriptCase : public EditTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ScriptCase, LeavesTheExpectedProject)
{
    const std::string name = GetParam();
    openEmpty();
    run(readData("../scripts/" + name + ".txt"));
    EXPECT_EQ(text(), readData("../scripts/" + name + ".qpr"));
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCase,
                         ::testing::Values("junction-halfway", "band-beside-wire", "input-to-input", "output-link-names",
                                           "drag-four-ticks", "drag-fifth-tick", "paste-corner", "drop-refused",
                                           "replace-keeps-wires", "properties", "ctrl-copy-move", "wire-to-new-points",
                                           "undo-redo"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-')
                                     c = '_';
                             return n;
                         });

} // namespace
} // namespace qx::test
