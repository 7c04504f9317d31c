/*
 * Defines the help window's texts as constants: eleven guide entries and one licence string, each
 * built from string literals that the compiler joins. The entries at indices 1, 3 and 5 are the
 * headings, and each is followed by the text it introduces. Entries 6 to 9 are one colour line
 * each, and the last entry closes the guide.
 */
#include "present/help_text.h"

namespace arvento::present {

// The outer braces initialise std::array and the inner ones its built-in array. The count must
// stay 11 to match the extern declaration. An entry whose text ends in "\r\n" gets an empty line
// after it once its own line is ended: the introduction, both step lists and the Yellow line.
const std::array<HelpEntry, 11> kHelpEntries = {{
    {"Arvento is the easiest, most convenient and user friendly software application that can easily and "
     "quickly backup your files for safe keeping..\r\n",
     false},
    {"How to create a set:", true},
    {"1. Left click on any empty row.\r\n"
     "2. Select 'Add Set' from options menu.\r\n"
     "\r\n"
     "or\r\n"
     "\r\n"
     "1. Double click on any blank set on listbox.\r\n",
     false},
    {"How to run a set:", true},
    {"1. Double click on a set. This will bring up the run backup window.\r\n"
     "\r\n"
     "or\r\n"
     "\r\n"
     "1. Click on 'Backup all Sets icon', to backup all sets.\r\n",
     false},
    {"Folder Icon Colors:", true},
    {"Grey = Set created but has not been run.", false},
    {"Blue = Source or Backup Directory is not found.", false},
    {"Red = Set is not current. Files in Source Directory have changed or have been added.", false},
    {"Yellow = Set is current. All files in both Source and Backup Directories are the same.\r\n", false},
    {"Keeping your data safe is crucial. Backup copies of your work is a must. Don't lose your work again "
     "and back it up with Arvento.\r\n"
     "\r\n"
     "Arvento has an easy to use interface that makes it easy for just about everyone to navigate. Have "
     "peace of mind in knowing that your work is backed up.",
     false},
}};

// One string made of adjacent literals. Paragraphs are parted by "\r\n\r\n", and the last one has
// no closing line break. The inner quotation marks are escaped so that the literal stays one
// string.
const char* const kLicenceText
    = "Arvento 2.3 License Agreement\r\n"
      "\r\n"
      "Terms and conditions of use. You may install and use this software on any number of computers that you own or "
      "control, to make backup copies of your own files. By installing or using the software you accept the terms of "
      "this agreement; if you do not accept them, do not install or use the software.\r\n"
      "\r\n"
      "Other restrictions. You may not rent, lease, sell or sublicense the software, and you may not modify, decompile "
      "or disassemble it, except where applicable law expressly permits it despite this restriction.\r\n"
      "\r\n"
      "Ownership. The software is licensed, not sold. Its authors keep all title, copyright and other intellectual "
      "property rights in the software and in every copy of it. This agreement grants you no rights other than those "
      "it states.\r\n"
      "\r\n"
      "Term. This agreement is in force until it ends. It ends at once, without notice, if you fail to comply with any "
      "of its terms; you may end it at any time by destroying every copy of the software in your possession.\r\n"
      "\r\n"
      "Disclaimer of warranties. The software is provided \"as is\", without warranty of any kind, express or implied, "
      "including but not limited to the warranties of merchantability, fitness for a particular purpose and "
      "non-infringement. The whole risk as to the quality and performance of the software, and of the backup copies it "
      "makes, is with you.\r\n"
      "\r\n"
      "Limitation of liability. In no event shall the authors be liable for any damages whatsoever, including loss of "
      "data, loss of profits or business interruption, arising out of the use of or the inability to use the software, "
      "even if they have been advised of the possibility of such damages.\r\n"
      "\r\n"
      "Miscellaneous. If any provision of this agreement is held to be unenforceable, that provision shall be enforced "
      "as far as possible and the other provisions shall remain in full force. Failing to enforce a provision does not "
      "waive it.\r\n"
      "\r\n"
      "Entire agreement. This agreement is the entire agreement between you and the authors about the software and "
      "replaces every earlier or concurrent understanding about it, written or oral.";

} // namespace arvento::present
