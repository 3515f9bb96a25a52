#include "quit_tool/UPrincipale.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(BavardinQuit, TheDatagramNamesThisComputer) {
    EXPECT_EQ(DatagrammeQuitter("PC-SALON"), "QUITTER,PC-SALON,CHEF,0");
    EXPECT_EQ(DatagrammeQuitter("poste-é"), "QUITTER,poste-\xe9,CHEF,0");
    EXPECT_EQ(DatagrammeQuitter(QString::fromUtf8("机器")), "QUITTER,??,CHEF,0");
    EXPECT_EQ(DatagrammeQuitter(""), "QUITTER,,CHEF,0");
    // The same single-byte text as Bavardin's: what lies beyond Latin-1 but inside the code
    // page keeps its byte, so the running instance recognises its own name.
    EXPECT_EQ(DatagrammeQuitter("PC-€-Œ"), "QUITTER,PC-\x80-\x8c,CHEF,0");
}
