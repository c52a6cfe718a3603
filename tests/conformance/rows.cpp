// The rows: what Windows answers, for every operation of the seam the logic relies on. A row
// that Wine 8 answers otherwise says so, with the fault; the fake answers as Windows.
#include "rows.h"

namespace conformance {
namespace {

using platform::RegistryRoot;
using platform::ShowState;

// The rows' own window class and clipboard format.
constexpr char kWindowClass[] = "VexilonConformance";
constexpr char kOtherWindowClass[] = "VexilonConformanceOther";
constexpr char kFormat[] = "Vexilon Conformance Block";
constexpr char kOtherFormat[] = "Vexilon Conformance Other Block";

// The bytes of a literal, the zeros written in it included, its own terminator not.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

// Windows hands a string value back as stored, and leaves terminating it to the caller.
constexpr char kWineTerminatesText[] =
    "Wine 8 counts a terminator that a string value was stored without";

std::vector<Row> MakeRows() {
  const std::string longest(259, 'a');  // the longest text SpellInAnsi spells
  return {
      // ---- Registry: the default value of a key, read into a buffer ----
      Row("RegistryTextTerminated")
          .Value(kOwnKey, kRegSz, Bytes("C:\\App\\app.exe\0"))
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 512)},
                 "0 size 15 text \"C:\\App\\app.exe\\0\""),
      Row("RegistryTextUnterminated")
          .Value(kOwnKey, kRegSz, "C:\\App\\app.exe")
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 512)},
                 "0 size 14 text \"C:\\App\\app.exe\"")
          .UnderWine("0 size 15 text \"C:\\App\\app.exe\\0\"", kWineTerminatesText),
      Row("RegistryTextEmpty")
          .Value(kOwnKey, kRegSz, "")
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 512)}, "0 size 0 text \"\""),
      Row("RegistryExpandableText")
          .Value(kOwnKey, kRegExpandSz, Bytes("%SystemRoot%\\app.exe\0"))
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 512)},
                 "0 size 21 expandable \"%SystemRoot%\\app.exe\\0\""),
      Row("RegistryBinary")
          .Value(kOwnKey, kRegBinary, Bytes("app\x01\0\xFF"))
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 512)},
                 "0 size 6 other \"app\\x01\\0\\xFF\""),
      Row("RegistryDword")
          .Value(kOwnKey, kRegDword, Bytes("\x2A\0\0\0"))
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 512)},
                 "0 size 4 other \"*\\0\\0\\0\""),
      Row("RegistryTextOfExactlyTheBuffer")
          .Value(kOwnKey, kRegSz, Bytes("abcd\0"))
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 5)}, "0 size 5 text \"abcd\\0\""),
      Row("RegistryTextOneByteMore")
          .Value(kOwnKey, kRegSz, Bytes("abcde\0"))
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 5)}, "234 size 6 text"),
      Row("RegistryUnterminatedTextOneByteMore")
          .Value(kOwnKey, kRegSz, "abcdef")
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 5)}, "234 size 6 text")
          .UnderWine("234 size 7 text", kWineTerminatesText),
      Row("RegistryBinaryOfExactlyTheBufferAndOneByteMore")
          .Value(kOwnKey, kRegBinary, "abcde")
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 5),
                  QueryValue(RegistryRoot::CurrentUser, kOwnKey, 4)},
                 "0 size 5 other \"abcde\"; 234 size 5 other"),
      Row("RegistryKeyWithoutDefaultValue")
          .Key(kOwnKey)
          .Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 512)}, "2 size 512 other"),
      Row("RegistryNoKey").Calls({QueryValue(RegistryRoot::CurrentUser, kOwnKey, 512)}, "open 2"),
      Row("RegistryKeyNamesIgnoreCase")
          .Value(kOwnKey, kRegSz, Bytes("x\0"))
          .Calls({QueryValue(RegistryRoot::CurrentUser, "SOFTWARE\\vexilon CONFORMANCE", 512)},
                 "0 size 2 text \"x\\0\""),
      Row("RegistryUserClassesInClassesRoot")
          .Value(kUserClassKey, kRegSz, Bytes("x\0"))
          .Calls({QueryValue(RegistryRoot::ClassesRoot, kClassName, 512)}, "0 size 2 text \"x\\0\"")
          .UnderWine("open 2",
                     "Wine 8 does not merge HKCU\\Software\\Classes into HKEY_CLASSES_ROOT"),

      // ---- The temporary directory ----
      Row("TempDirectoryGetsATrailingBackslash")
          .TempIn("<dir>")
          .Calls({TempDirectory(260)}, "10 \"<dir>\\\""),
      Row("TempDirectoryKeepsItsBackslash")
          .TempIn("<dir>\\")
          .Calls({TempDirectory(260)}, "10 \"<dir>\\\""),
      Row("TempDirectoryInABufferOfItsLengthAndOneMore")
          .TempIn("<dir>")
          .Calls({TempDirectory(10), TempDirectory(11)}, "11; 10 \"<dir>\\\""),
      Row("WideTempDirectoryGetsATrailingBackslash")
          .TempIn("<dir>")
          .Calls({WideTempDirectory(260)}, "10 \"<dir>\\\""),
      Row("WideTempDirectoryInABufferOfItsLengthAndOneMore")
          .TempIn("<dir>")
          .Calls({WideTempDirectory(10), WideTempDirectory(11)}, "11; 10 \"<dir>\\\""),
      Row("WideTempDirectoryOfLettersOutsideTheCodePage")
          .WideTempIn(u"<dir>\\\u0141ukasz")
          .Calls({WideTempDirectory(260)}, "17 \"<dir>\\\\u{0141}ukasz\\\""),

      // ---- Temporary files ----
      Row("CreateTempMakesAnEmptyFile")
          .Calls({CreateTemp("<dir>\\", "VX")}, "<hex> \"<dir>\\VX<hex>.tmp\" \"\""),
      Row("CreateTempAddsTheBackslash")
          .Calls({CreateTemp("<dir>", "VX")}, "<hex> \"<dir>\\VX<hex>.tmp\" \"\""),
      Row("CreateTempTakesThreeLettersOfThePrefix")
          .Calls({CreateTemp("<dir>\\", "VXLONG")}, "<hex> \"<dir>\\VXL<hex>.tmp\" \"\""),
      Row("CreateTempInAMissingFolder")
          .Calls({CreateTemp("<dir>\\missing\\", "VX")}, "0 error 267"),

      // ---- Files: existence, deletion, writing ----
      Row("ExistsOfAFileAFolderAndNothing")
          .File("a.txt", "x")
          .File("sub\\", "")
          .Calls({Exists("<dir>\\a.txt"), Exists("<dir>\\A.TXT"), Exists("<dir>\\sub"),
                  Exists("<dir>\\sub\\"), Exists("<dir>\\none"), Exists("<dir>\\none\\a.txt")},
                 "1; 1; 1; 1; 0; 0"),
      Row("DeleteAFileAndThenNothing")
          .File("a.txt", "x")
          .Calls({Delete("<dir>\\a.txt"), Exists("<dir>\\a.txt"), Delete("<dir>\\a.txt")},
                 "1; 0; 0 error 2"),
      Row("DeleteAFolder")
          .File("sub\\", "")
          .Calls({Delete("<dir>\\sub"), Exists("<dir>\\sub")}, "0 error 5; 1"),
      Row("WriteFileCounts")
          .Calls({WriteFile("<dir>\\out.bin", {"abc", "", Bytes("d\0e")})},
                 "opened; 1 3; 1 0; 1 3; closed 1; \"abcd\\0e\""),
      Row("WriteFileMakesTheFileAnew")
          .File("out.bin", "old contents")
          .Calls({WriteFile("<dir>\\out.bin", {"x"})}, "opened; 1 1; closed 1; \"x\""),
      Row("WriteFileInAMissingFolder")
          .Calls({WriteFile("<dir>\\missing\\out.bin", {"x"})}, "not opened"),
      Row("ReadFileAtOffsetsUpToItsEnd")
          .File("in.bin", "abcdef")
          .Calls({ReadFileAt("<dir>\\in.bin", {{2, 3}, {0, 1}, {4, 10}, {6, 1}, {100, 4}})},
                 "opened; 1 3 \"cde\"; 1 1 \"a\"; 1 2 \"ef\"; 0 0 \"\"; 0 0 \"\"; closed 1"),
      Row("ReadFileOfNoFile")
          .File("sub\\", "")
          .Calls({ReadFileAt("<dir>\\none.bin", {{0, 1}}), ReadFileAt("<dir>\\sub", {{0, 1}})},
                 "not opened; not opened"),

      // ---- Short names ----
      Row("ShortPathOfAShortFolderAndFile")
          .File("SHORT\\", "")
          .File("SHORT\\A.TXT", "x")
          .Calls({ShortPath(u"<dir>\\SHORT", 260), ShortPath(u"<dir>\\SHORT\\", 260),
                  ShortPath(u"<dir>\\SHORT\\A.TXT", 260)},
                 "15 \"<dir>\\SHORT\"; 16 \"<dir>\\SHORT\\\"; 21 \"<dir>\\SHORT\\A.TXT\""),
      Row("ShortPathInABufferOfItsLengthAndOneMore")
          .File("SHORT\\", "")
          .Calls({ShortPath(u"<dir>\\SHORT", 15), ShortPath(u"<dir>\\SHORT", 16)},
                 "16; 15 \"<dir>\\SHORT\""),
      Row("ShortPathOfNothing")
          .Calls({ShortPath(u"<dir>\\none", 260), ShortPath(u"<dir>\\none\\", 260)}, "0; 0"),

      // ---- Spelling in the ANSI code page, exactly ----
      Row("SpellAscii").Calls({Spell(u"C:\\Temp\\", 260)}, "8 \"C:\\Temp\\\""),
      Row("SpellLettersOfTheCodePage")
          .Calls({Spell(u"M\u00FCller \u00C9", 260), Spell(u"\u20AC \u0160", 260),
                  Spell(u"\u0081\u008D\u008F\u0090\u009D", 260)},
                 "8 \"M\\xFCller \\xC9\"; 3 \"\\x80 \\x8A\"; 5 \"\\x81\\x8D\\x8F\\x90\\x9D\""),
      Row("SpellLettersOutsideTheCodePage")
          .Calls({Spell(u"\u0141ukasz", 260), Spell(u"\u0080", 260), Spell(u"a\xD800", 260)},
                 "0; 0; 0"),
      Row("SpellInABufferOfItsLengthAndOneMore")
          .Calls({Spell(u"abc", 3), Spell(u"abc", 4)}, "0; 3 \"abc\""),
      Row("SpellTheLongestText")
          .Calls({Spell(std::u16string(259, u'a'), 260), Spell(std::u16string(260, u'a'), 300)},
                 "259 \"" + longest + "\"; 0"),
      Row("Utf8SpellLettersOfAnyScript")
          .CodePage(kUtf8)
          .Calls({Spell(u"\u0141ukasz", 260), Spell(u"\u20AC", 260), Spell(u"\U0001F600", 260)},
                 "7 \"\\xC5\\x81ukasz\"; 3 \"\\xE2\\x82\\xAC\"; 4 \"\\xF0\\x9F\\x98\\x80\""),
      Row("Utf8SpellNoLoneSurrogate")
          .CodePage(kUtf8)
          .Calls({Spell(u"a\xD800", 260), Spell(u"\xDC00z", 260)}, "0; 0"),
      Row("Utf8SpellInBytes")
          .CodePage(kUtf8)
          .Calls({Spell(u"ab\u0141", 4), Spell(u"ab\u0141", 5)}, "0; 4 \"ab\\xC5\\x81\""),

      // ---- Environment variables in a text ----
      Row("ExpandKnownAndUnknownVariables")
          .Variable("VXCONF_A", "abc")
          .Calls({Expand("%VXCONF_A%\\x", 260), Expand("%vxconf_a%", 260),
                  Expand("%VXCONF_NONE%\\x", 260), Expand("50% off", 260), Expand("", 260)},
                 "6 \"abc\\x\"; 4 \"abc\"; 16 \"%VXCONF_NONE%\\x\"; 8 \"50% off\"; 1 \"\""),
      Row("ExpandUnknownThenKnown")
          .Variable("VXCONF_A", "abc")
          .Calls({Expand("%VXCONF_NONE%VXCONF_A%", 260)}, "23 \"%VXCONF_NONE%VXCONF_A%\""),
      Row("ExpandInABufferTooSmall")
          .Variable("VXCONF_A", "abc")
          .Calls({Expand("%VXCONF_A%\\x", 5), Expand("%VXCONF_A%\\x", 6)}, "6; 6 \"abc\\x\""),

      // ---- Profile files ----
      Row("ProfileMissingFileSectionOrKey")
          .Line("a.ini", "S", "K", "v")
          .Calls({ReadProfile("<dir>\\none.ini", "S", "K", "dflt", 256),
                  ReadProfile("<dir>\\a.ini", "T", "K", "dflt", 256),
                  ReadProfile("<dir>\\a.ini", "S", "L", "dflt", 256),
                  ReadProfile("<dir>\\a.ini", "S", "K", "dflt", 256)},
                 "4 \"dflt\"; 4 \"dflt\"; 4 \"dflt\"; 1 \"v\""),
      Row("ProfileFallbacks")
          .Calls({ReadProfile("<dir>\\none.ini", "S", "K", std::nullopt, 256),
                  ReadProfile("<dir>\\none.ini", "S", "K", "", 256),
                  ReadProfile("<dir>\\none.ini", "S", "K", "  dflt  ", 256)},
                 "0 \"\"; 0 \"\"; 6 \"  dflt\""),
      Row("ProfileTextLongerThanTheBuffer")
          .Line("a.ini", "S", "K", "abcdefgh")
          .Calls({ReadProfile("<dir>\\a.ini", "S", "K", "", 5),
                  ReadProfile("<dir>\\a.ini", "S", "none", "dfltdflt", 5),
                  ReadProfile("<dir>\\a.ini", "S", "K", "", 9)},
                 "4 \"abcd\"; 4 \"dflt\"; 8 \"abcdefgh\""),
      Row("ProfileNamesIgnoreCase")
          .Line("a.ini", "Sect", "Key", "v")
          .Calls({ReadProfile("<dir>\\a.ini", "SECT", "KEY", "", 256),
                  ReadProfile("<dir>\\A.INI", "sect", "key", "", 256)},
                 "1 \"v\"; 1 \"v\""),
      Row("ProfileValuesLoseBlanksAndQuotes")
          .Line("a.ini", "S", "Blanks", "  x y  ")
          .Line("a.ini", "S", "Double", "\"q\"")
          .Line("a.ini", "S", "Single", "'s'")
          .Line("a.ini", "S", "Half", "\"h")
          .Calls({ReadProfile("<dir>\\a.ini", "S", "Blanks", "", 256),
                  ReadProfile("<dir>\\a.ini", "S", "Double", "", 256),
                  ReadProfile("<dir>\\a.ini", "S", "Single", "", 256),
                  ReadProfile("<dir>\\a.ini", "S", "Half", "", 256)},
                 "3 \"x y\"; 1 \"q\"; 1 \"s\"; 2 \"\"h\""),
      Row("ProfileWriteThenRead")
          .Calls({WriteProfile("<dir>\\new.ini", "S", "K", "abc"),
                  ReadProfile("<dir>\\new.ini", "S", "K", "", 256), Exists("<dir>\\new.ini"),
                  WriteProfile("<dir>\\new.ini", "s", "k", "  def  "),
                  ReadProfile("<dir>\\new.ini", "S", "K", "", 256)},
                 "1; 3 \"abc\"; 1; 1; 3 \"def\""),
      Row("ProfileKeyRemovedWithANullValue")
          .Line("a.ini", "S", "K", "v")
          .Line("a.ini", "S", "Other", "w")
          .Calls({WriteProfile("<dir>\\a.ini", "S", "k", std::nullopt),
                  ReadProfile("<dir>\\a.ini", "S", "K", "gone", 256),
                  ReadProfile("<dir>\\a.ini", "S", "Other", "gone", 256)},
                 "1; 4 \"gone\"; 1 \"w\""),
      Row("ProfileKeyRemovedFromAMissingFile")
          .Calls(
              {WriteProfile("<dir>\\none.ini", "S", "K", std::nullopt), Exists("<dir>\\none.ini")},
              "1; 0"),
      // ---- Windows ----
      Row("FindTopLevelWindowByItsClass")
          .Window(kWindowClass, false)
          .Calls({FindClassWindow(kWindowClass), FindClassWindow("VEXILONconformance"),
                  FindClassWindow(kOtherWindowClass)},
                 "window; window; none"),
      Row("IsMinimisedOfAnOpenAndAMinimisedWindow")
          .Window(kWindowClass, false)
          .Window(kOtherWindowClass, true)
          .Calls({MinimisedWindow(kWindowClass), MinimisedWindow(kOtherWindowClass)}, "0; 1"),

      // ---- The shell ----
      Row("ShellOpenStartsAProgram")
          .Program("prog.exe")
          .Calls({OpenInShell("<dir>\\prog.exe", "", "", ShowState::Hide)}, "started"),
      Row("ShellOpenOfNoFile")
          .Calls({OpenInShell("<dir>\\none.exe", "", "", ShowState::Hide)}, "2"),

      // ---- The information box ----
      Row("InformationBoxShowsItsTextWithAnOkButton")
          .Calls({InformationBox("First line.\nSecond line, 100% & more.", "Vexilon Conformance")},
                 "returned; box \"Vexilon Conformance\" \"First line.\nSecond line, 100% & "
                 "more.\" OK"),

      // ---- The clipboard's blocks ----
      Row("ClipboardBlockOfTheFormat")
          .Clipboard(kFormat, Bytes("\x05\0\0\0hello"))
          .Calls({ClipboardBlock(kFormat)}, "block; size 9 \"\\x05\\0\\0\\0hello\"; unlocked"),
      Row("ClipboardWithoutTheFormat")
          .Clipboard(kOtherFormat, "x")
          .Calls({ClipboardBlock(kFormat)}, "no block"),

      // ---- The heap ----
      Row("AllocateMemoryOfSizes")
          .Calls({Allocate(0), Allocate(1), Allocate(4096), Allocate(static_cast<std::size_t>(-1))},
                 "block; released; block; released; block; released; none"),

      // ---- Time ----
      Row("PauseReturns").Calls({Pause(0), Pause(1)}, "paused; paused"),

      Row("ProfileWriteInAMissingFolder")
          .Calls({WriteProfile("<dir>\\missing\\a.ini", "S", "K", "v"),
                  Exists("<dir>\\missing\\a.ini")},
                 "0; 0"),

      // ---- A registration read as wide text ----
      Row("RegistryWideText")
          .Value(kOwnKey, kRegSz, Bytes("C:\\M\xFCller\\app.exe\0"))
          .Calls({QueryValueWide(RegistryRoot::CurrentUser, kOwnKey, 1024)},
                 "0 size 36 text \"C:\\M\\u{00FC}ller\\app.exe\\0\""),
      Row("RegistryWideExpandableTextOfExactlyTheBufferAndOneByteMore")
          .Value(kOwnKey, kRegExpandSz, Bytes("%a%\0"))
          .Calls({QueryValueWide(RegistryRoot::CurrentUser, kOwnKey, 8),
                  QueryValueWide(RegistryRoot::CurrentUser, kOwnKey, 7)},
                 "0 size 8 expandable \"%a%\\0\"; 234 size 8 expandable"),
      Row("RegistryWideBinaryAsItIs")
          .Value(kOwnKey, kRegBinary, "abc")
          .Calls({QueryValueWide(RegistryRoot::CurrentUser, kOwnKey, 1024)},
                 "0 size 3 other \"abc\""),
      Row("RegistryWideNoKey")
          .Calls({QueryValueWide(RegistryRoot::CurrentUser, kOwnKey, 1024)}, "open 2"),
      Row("Utf8RegistryWideTextOutsideWindows1252")
          .CodePage(kUtf8)
          .Value(kOwnKey, kRegSz,
                 Bytes("C:\\\xC5\x81\xC3\xB3"
                       "d\xC5\xBA\\a.exe\0"))
          .Calls({QueryValueWide(RegistryRoot::CurrentUser, kOwnKey, 1024)},
                 "0 size 28 text \"C:\\\\u{0141}\\u{00F3}d\\u{017A}\\a.exe\\0\""),

      // ---- Wide expansion ----
      Row("ExpandWideKnownAndUnknownVariables")
          .Variable("VXCONF_ROOT", "C:\\Vexilon")
          .Calls({ExpandWide(u"%VXCONF_ROOT%\\\u0141\u00F3d\u017A.exe %VXCONF_NONE%", 64)},
                 "34 \"C:\\Vexilon\\\\u{0141}\\u{00F3}d\\u{017A}.exe %VXCONF_NONE%\""),
      Row("ExpandWideInABufferTooSmall")
          .Variable("VXCONF_ROOT", "C:\\Vexilon")
          .Calls({ExpandWide(u"%VXCONF_ROOT%\\a.exe", 5)}, "17"),

      // ---- A window that answers, and one that does not ----
      Row("WindowThatAnswersIsRestoredWithoutWaiting")
          .WindowOnThread(true, true)
          .Calls({Answers(250), ShowWithoutWaiting(platform::ShowState::Restore, false, 2000)},
                 "1; minimised 0"),
      Row("WindowThatDoesNotAnswerStaysAsItIs")
          .WindowOnThread(false, true)
          .Calls({Answers(100), ShowWithoutWaiting(platform::ShowState::Restore, false, 300)},
                 "0; minimised 1"),
      // ---- The languages of resources, and a version text in the ANSI code page ----
      Row("LanguagesOfTheThreadTheUserAndTheSystem")
          .ThreadLanguage(0x0407)
          .Calls({Languages()}, "0407 user set system set"),
      Row("ConvertToAnsiWithTheCodePagesBestFit")
          .Calls({ConvertAnsi(u"\uFF13\uFF0E\uFF11\uFF10", 4, 12),
                  ConvertAnsi(u"3.\u0411\u00FC", 4, 12),
                  ConvertAnsi(std::u16string{u'4', u'.', u'5', 0, u'9', u'9'}, 6, 18),
                  ConvertAnsi(u"abc", 0, 9), ConvertAnsi(u"abc", 3, 2)},
                 "4 \"3.10\"; 4 \"3.?\\xFC\"; 6 \"4.5\\099\"; 0; 0"),
      Row("ConvertToAnsiInUtf8")
          .CodePage(kUtf8)
          .Calls({ConvertAnsi(u"\uFF13.", 2, 6), ConvertAnsi(u"\u00FC", 1, 3)},
                 "4 \"\\xEF\\xBC\\x93.\"; 2 \"\\xC3\\xBC\""),
  };
}

}  // namespace

std::vector<Row> Rows() { return MakeRows(); }

}  // namespace conformance
