// One picture from the command line: options, outputs, refusals, messages.

#include "RenderCliFixture.h"

namespace kanapix {
namespace {

// Runs each command line in a child and compares the decoded file with what GeneratePicture makes
// in this process from c.text. Parsing, clean-up of the input and default values are thus all held
// against one reference. Pixels are compared after decoding, so PNG and BMP rows go through the
// same check.
TEST_F(RenderCliTest, WritesThePictureTheWindowWouldMake)
{
    struct Case {
        std::string file;
        std::vector<std::string> arguments;
        std::string input;
        std::string text; // what the window's edit box would hold
        Color textColor { kBlack };
        Color backColor { kWhite };
        bool bold { false };
    };
    // Several text arguments are joined by one space, so 漢字, と and かな become "漢字 と かな". A lone "-"
    // takes the text from input instead: "か\r\nい\n" must come out as "か\nい", and "ABC\n\n" loses
    // one of its two line breaks and keeps the other.
    const Case cases[] = {
        { "a.png", { "-o", "a.png", "ぽえーん。がいこくご ABC" }, "", "ぽえーん。がいこくご ABC" },
        { "b.bmp", { "--text-color", "#1E90ff", "--back-color=#FFF8DC", "-o", "b.bmp", "漢字", "と", "かな" }, "", "漢字 と かな",
            MakeColor(0x1E, 0x90, 0xFF), MakeColor(0xFF, 0xF8, 0xDC) },
        { "c.PNG", { "-o", "c.PNG", "--bold", "--font", "IPA明朝", "A\nB\nC" }, "", "A\nB\nC", kBlack, kWhite, true },
        // Standard input: LF or CR LF, and one line break at the very end dropped.
        { "D.png", { "-oD.png", "-" }, "か\r\nい\n", "か\nい" },
        { "e.png", { "-o", "e.png", "-", "--back-color", "#000000", "--text-color", "#ffffff" }, "ABC\n\n", "ABC\n",
            kWhite, kBlack },
        { "f.png", { "-o", "f.png", "--", "-が-" }, "", "-が-" },
        // The long name, and colours as RRGGBB and #RGB.
        { "g.png", { "--output=g.png", "--text-color", "1e90FF", "--back-color", "#fD0", "ABC" }, "", "ABC",
            MakeColor(0x1E, 0x90, 0xFF), MakeColor(0xFF, 0xDD, 0x00) },
        { "h.png", { "--output", "h.png", "--text-color=#123", "--back-color", "FFF8DC", "漢字" }, "", "漢字",
            MakeColor(0x11, 0x22, 0x33), MakeColor(0xFF, 0xF8, 0xDC) },
        // A decomposed が (か and U+3099) is が; so is ペ from ヘ and U+309A.
        { "i.png", { "-o", "i.png", "か\u3099ヘ\u309A" }, "", "がペ" },
        { "j.png", { "-o", "j.png", "-" }, "ほ\u309A\n", "ぽ" },
        // A byte-order mark at the start of standard input is dropped.
        { "k.png", { "-o", "k.png", "-" }, "\xEF\xBB\xBFか\r\n", "か" },
        // Given twice, the last value counts.
        { "l.png", { "-o", "x.png", "--text-color", "#FF0000", "-o", "l.png", "--text-color", "#00FF00", "A" }, "", "A",
            MakeColor(0, 0xFF, 0) },
    };
    // A row without --font is compared with the face this index picks. The index is cast to an
    // unsigned type, so a negative one would become huge; at() then throws and fails the test
    // instead of reading outside the list.
    const std::vector<std::string> faces = ListFallbackFaces();
    const std::string preselected = faces.at(static_cast<size_t>(DefaultFallbackFaceIndex(faces)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Outcome outcome = Run(c.arguments, c.input);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, "");
        // The face is taken from the argument after "--font", so a row must give the two as
        // separate arguments and must not end with "--font". With --font=FACE the search would
        // find nothing and the reference would be drawn in the preselected face.
        const auto font = std::find(c.arguments.begin(), c.arguments.end(), "--font");
        const GenerationResult expected
            = InProcess(c.text, font == c.arguments.end() ? preselected : *(font + 1), c.textColor, c.backColor, c.bold);
        EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / c.file)), Picture(expected)));
        EXPECT_EQ(m_folder.Names().back(), c.file); // no other file
        // Each row has to start in an empty folder, or files of earlier rows would mix with its
        // own in the check of the names.
        fs::remove(m_folder / c.file);
    }
}

// Shows that a run without --font uses the preselected face, by a text that two faces draw
// differently, and that --list-fonts prints the same faces in the order ListFallbackFaces returns
// them.
TEST_F(RenderCliTest, TheDefaultFaceIsTheOneTheWindowPreselects)
{
    const std::vector<std::string> faces = ListFallbackFaces();
    ASSERT_GE(faces.size(), 2u);
    const std::string preselected = faces.at(static_cast<size_t>(DefaultFallbackFaceIndex(faces)));
    // Takes the last face, or the first when the last is the preselected one. This needs at least
    // two entries: with one, front() and back() are the same face and there would be nothing to
    // tell apart.
    const std::string other = faces.back() == preselected ? faces.front() : faces.back();
    // The two faces draw these letters differently, so the comparison can tell them apart.
    ASSERT_FALSE(SamePixels(Picture(InProcess("Kanapix 漢", preselected)), Picture(InProcess("Kanapix 漢", other))));
    ASSERT_EQ(Run({ "-o", "x.png", "Kanapix 漢" }).status, 0);
    EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "x.png")), Picture(InProcess("Kanapix 漢", preselected))));

    const Outcome listed = Run({ "--list-fonts" });
    EXPECT_EQ(listed.status, 0);
    // Each face ends with a line break, the last one too. The whole output is compared, so a
    // changed order, a missing face or an extra line such as a heading would fail.
    std::string expected;
    for (const std::string& face : faces)
        expected += face + '\n';
    EXPECT_EQ(listed.out, expected);
}

// Run sends standard output to a file and reads it back, so the PNG arrives as the bytes of
// outcome.out. The text is kana, which is drawn without a fallback face, so the empty face name
// given to InProcess makes no difference to the reference.
TEST_F(RenderCliTest, WritesPngToStandardOutput)
{
    const Outcome outcome = Run({ "-o", "-", "がい" });
    EXPECT_EQ(outcome.status, 0);
    const test::PngFile file = test::ReadPng({ outcome.out.begin(), outcome.out.end() });
    EXPECT_TRUE(SamePixels(file.canvas, Picture(InProcess("がい", ""))));
    // Nothing may appear in the working folder, not even a file called "-".
    EXPECT_TRUE(m_folder.Names().empty());
}

// Without the new options, and with them at their defaults, the bytes are
// those of the picture written as it is.
TEST_F(RenderCliTest, TheDefaultsWriteThePictureAsItIs)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string text;
        bool bmp;
    };
    const Case cases[] = {
        { { "-o", "a.png", "ぽえーん。漢字 ABC" }, "ぽえーん。漢字 ABC", false },
        { { "-o", "a.png", "--scale", "1", "--margin", "0", "ぽえーん。漢字 ABC" }, "ぽえーん。漢字 ABC", false },
        { { "-o", "a.bmp", "--scale=1", "--margin=0", "がい\nABC" }, "がい\nABC", true },
        { { "-o", "a.bmp", "がい\nABC" }, "がい\nABC", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        ASSERT_EQ(Run(c.arguments).status, 0);
        const GenerationResult expected = InProcess(c.text, DefaultFace());
        // Bytes are compared here, not pixels, so a change in how the file is encoded fails as
        // well as a change in the picture. The reference is the generated picture handed straight
        // to the writer, with no scale or margin step between.
        EXPECT_EQ(ReadBytes(m_folder / (c.bmp ? "a.bmp" : "a.png")), c.bmp ? test::BmpBytes(expected.Picture()) : test::PngBytes(expected.Picture()));
        fs::remove(m_folder / (c.bmp ? "a.bmp" : "a.png"));
    }
    // The same must hold on standard output, where an explicit --scale 1 may not change a byte.
    const Outcome piped = Run({ "-o", "-", "--scale", "1", "がい" });
    EXPECT_EQ(std::vector<uint8_t>(piped.out.begin(), piped.out.end()), test::PngBytes(InProcess("がい", "").Picture()));
}

// Scale, margin and transparency reach the file, on standard output too.
TEST_F(RenderCliTest, ScaleMarginAndTransparencyReachTheFile)
{
    const Color blue = MakeColor(0x1E, 0x90, 0xFF), cream = MakeColor(0xFF, 0xF8, 0xDC);
    struct Case {
        std::vector<std::string> arguments;
        std::string file; // empty: standard output
        std::string text;
        OutputOptions options;
    };
    // Each row pairs the arguments with the OutputOptions they should amount to, written out by
    // hand, so the parser is not checked against its own result. Fields a row leaves out keep the
    // struct's defaults, so the row with --scale 5 and then --scale 2, --margin 9 and then
    // --margin 0 lists just the scale.
    const Case cases[] = {
        { { "-o", "a.png", "--scale", "3", "がい" }, "a.png", "がい", { .scale = 3 } },
        { { "-o", "a.bmp", "--scale=8", "がい ABC" }, "a.bmp", "がい ABC", { .scale = 8 } },
        { { "-o", "a.png", "--margin", "5", "漢字" }, "a.png", "漢字", { .margin = 5 } },
        { { "--margin=64", "-o", "a.bmp", "--back-color", "#FFF8DC", "漢字" }, "a.bmp", "漢字",
            { .margin = 64, .backColor = cream } },
        { { "-o", "a.png", "--transparent", "ぽえーん。漢字 ABC" }, "a.png", "ぽえーん。漢字 ABC", { .transparent = true } },
        { { "-o", "a.png", "--transparent", "--scale", "2", "--margin", "3", "--text-color", "#1E90FF", "--back-color", "#FFF8DC",
              "がい\n漢字 ABC" },
            "a.png", "がい\n漢字 ABC", { .scale = 2, .margin = 3, .transparent = true, .textColor = blue, .backColor = cream } },
        { { "-o", "-", "--transparent", "--scale", "4", "--margin", "1", "かな ABC" }, "", "かな ABC",
            { .scale = 4, .margin = 1, .transparent = true } },
        // Given twice, the last value counts.
        { { "-o", "a.png", "--scale", "5", "--margin", "9", "--scale", "2", "--margin", "0", "か" }, "a.png", "か", { .scale = 2 } },
        // Colours by name, and with an alpha: translucent where it is below FF.
        { { "-o", "a.png", "--text-color", "Navy", "--back-color", "#FFF8DC80", "--margin", "2", "がい 漢字" }, "a.png", "がい 漢字",
            { .margin = 2, .textColor = MakeColor(0, 0, 128), .backColor = cream, .backAlpha = 0x80 } },
        { { "-o", "a.png", "--back-color", "transparent", "かな ABC" }, "a.png", "かな ABC", { .backAlpha = 0 } },
        { { "-o", "-", "--text-color", "#C0000080", "--back-color", "white", "かな 漢字" }, "", "かな 漢字",
            { .textColor = MakeColor(0xC0, 0, 0), .textAlpha = 0x80 } },
        { { "-o", "a.bmp", "--text-color", "#1E90FFFF", "--back-color", "cornsilk", "がい" }, "a.bmp", "がい",
            { .textColor = blue, .backColor = cream } }, // FF is opaque, so a bitmap takes it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
        // The colours are needed twice: here to draw the picture, and again within c.options, from
        // which PrepareOutput takes scale, margin and alpha. If the two differed, the expected
        // picture would be built from colours that do not match.
        const GenerationResult generated = InProcess(c.text, DefaultFace(), c.options.textColor, c.options.backColor);
        const CRgbaPicture expected = PrepareOutput(generated.Picture(), c.options);
        const std::vector<uint8_t> bytes = c.file.empty() ? std::vector<uint8_t>(outcome.out.begin(), outcome.out.end())
                                                          : ReadBytes(m_folder / c.file);
        CDibCanvas canvas;
        // Stays empty for a bitmap, as ReadBmp gives a canvas alone. The loop below reads an empty
        // vector as alpha 255 for every pixel, so a bitmap row passes only if the expected picture
        // is opaque throughout.
        std::vector<uint8_t> alpha;
        if (c.file.ends_with(".bmp")) {
            canvas = test::ReadBmp(bytes);
        } else {
            const test::PngFile png = test::ReadPng(bytes);
            canvas = png.canvas;
            alpha = png.alpha;
        }
        // The size says what was asked, whatever PrepareOutput does.
        const int margin = 2 * c.options.margin;
        // The margin is added after scaling and so counts in pixels of the file. With --scale 2
        // and --margin 3 a picture 50 pixels wide gives 50 * 2 + 6 = 106; if the margin were
        // scaled as well, it would be 112. The sizes are asserted, as the loop below reads the
        // expected picture by this canvas's coordinates.
        ASSERT_EQ(canvas.GetWidth(), generated.nPictureWidth * c.options.scale + margin);
        ASSERT_EQ(canvas.GetHeight(), generated.nPictureHeight * c.options.scale + margin);
        int transparent = 0;
        for (int y = 0; y < canvas.GetHeight(); ++y)
            for (int x = 0; x < canvas.GetWidth(); ++x) {
                const Argb pixel = expected.Pixel(x, y);
                // Alpha values lie row by row, so the one for (x, y) is at y * width + x: in a
                // picture 100 pixels wide, (3, 2) is entry 203.
                const uint8_t a = alpha.empty() ? 255 : alpha[static_cast<size_t>(y * canvas.GetWidth() + x)];
                ASSERT_EQ(a, AlphaOf(pixel)) << x << "," << y;
                transparent += a == 0;
                // A fully transparent pixel shows no colour, so the one stored in the file is left
                // out of the comparison. A translucent pixel still has to match in colour as well
                // as in alpha.
                if (a != 0) {
                    ASSERT_EQ(canvas.GetPixel(x, y), ColorOf(pixel)) << x << "," << y;
                }
            }
        // Some pixel must have alpha 0 exactly when --transparent was given or the background's
        // alpha is 0. A background alpha of 0x80 leaves pixels translucent but none at 0. This
        // ties the file to what was asked, even if the expected picture were wrong in the same
        // way.
        EXPECT_EQ(transparent != 0, c.options.transparent || c.options.backAlpha == 0);
        if (!c.file.empty())
            fs::remove(m_folder / c.file);
    }
}

// Gives the child a pseudo-terminal as standard output. Asked for by "-", the terminal is refused
// as wrong usage with status 2; reached by a path such as /dev/stdout, it fails as a file that
// cannot be saved, with status 1.
TEST_F(RenderCliTest, RefusesToWritePngToATerminal)
{
    // O_NOCTTY keeps the new terminal from becoming the test's controlling terminal. It has to be
    // unlocked before the child can open its other end by name, and master must stay open until
    // the run is over, since closing it takes the terminal away.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    // Copied into a string, because ptsname returns a buffer that a later call may overwrite.
    const std::string terminal = ptsname(master);
    const Outcome outcome = Run({ "-o", "-", "がい" }, "", terminal.c_str());
    close(master);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.err.starts_with("kanapix-render: standard output is a terminal")) << outcome.err;
}

// Each row must end with status 2, nothing on standard output and no file in the folder. The
// complaint is looked for as a part of standard error, so a row may give a fragment, or a whole
// line where the exact wording matters.
TEST_F(RenderCliTest, WrongUsageExitsWithTwoAndWritesNothing)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    // The numbers sit at the edges: 0 and 9 are just outside the scale's 1 to 8, 65 just above the
    // margin's 64, and 4294967298 is 2^32 + 2, which would pass as 2 if it were cut to 32 bits.
    // Colours are compared after widening, so #123 equals 112233. No row creates list.txt, so the
    // complaints about --batch must come before the list is opened.
    const Case cases[] = {
        { {}, "no text" },
        { { "-o", "a.png" }, "no text" },
        { { "がい" }, "no output file" },
        { { "-o", "a.png", "がい", "-" }, "not both" },
        { { "-o", "a.png", "-", "-" }, "'-' given twice" },
        { { "-o" }, "-o/--output needs a value" },
        { { "がい", "--output" }, "-o/--output needs a value" },
        { { "-o", "a.png", "がい", "--font" }, "--font needs a value" },
        { { "-o", "a.png", "--frobnicate", "がい" }, "unknown option '--frobnicate'" },
        { { "-o", "a.png", "-x", "がい" }, "unknown option '-x'" },
        { { "-o", "a.png", "--bold=yes", "がい" }, "--bold takes no value" },
        { { "-o", "a.png", "--text-color", "reddish", "がい" },
            "--text-color wants a colour as #RRGGBB, RRGGBB, #RGB, #RRGGBBAA or a CSS name, not 'reddish'" },
        { { "-o", "a.png", "--back-color", "#1234567", "がい" }, "#RRGGBBAA" },
        { { "-o", "a.png", "--back-color", "#123456789", "がい" }, "#RRGGBBAA" },
        { { "-o", "a.png", "--back-color", "12345678", "がい" }, "#RRGGBBAA" }, // the alpha form needs its '#'
        { { "-o", "a.bmp", "--back-color", "#FFFFFF80", "がい" }, "a.bmp: BMP cannot be transparent; write a .png file, or give opaque colours" },
        { { "-o", "a.bmp", "--back-color", "transparent", "がい" }, "BMP cannot be transparent" },
        { { "--text-color", "#ABCDEF80", "--back-color", "#abcdef", "-o", "a.png", "がい" },
            "a translucent colour needs a text colour other than the background's; both are #ABCDEF" },
        { { "-o", "a.png", "--back-color", "#12345", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--back-color", "#1234567", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--back-color=#GG0000", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--text-color", "fff", "がい" }, "#RRGGBB" }, // #RGB needs its '#'
        { { "-o", "a.png", "--text-color", "#12", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--text-color", "#1234", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--text-color", "12345G", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--text-color=", "がい" }, "#RRGGBB" },
        { { "-o", "a.png", "--version=1", "がい" }, "-V/--version takes no value" },
        { { "-o", "a.png", "--list-fonts=all" }, "--list-fonts takes no value" },
        { { "-o", "a.png", "--scale", "0", "がい" }, "--scale wants a whole number from 1 to 8, not '0'" },
        { { "-o", "a.png", "--scale", "9", "がい" }, "--scale wants a whole number from 1 to 8, not '9'" },
        { { "-o", "a.png", "--scale", "2.5", "がい" }, "not '2.5'" },
        { { "-o", "a.png", "--scale", "two", "がい" }, "not 'two'" },
        { { "-o", "a.png", "--scale=-1", "がい" }, "not '-1'" },
        { { "-o", "a.png", "--scale", "+3", "がい" }, "not '+3'" },
        { { "-o", "a.png", "--scale", " 3", "がい" }, "not ' 3'" },
        { { "-o", "a.png", "--scale", "3x", "がい" }, "not '3x'" },
        { { "-o", "a.png", "--scale", "", "がい" }, "not ''" },
        { { "-o", "a.png", "--scale", "-1", "がい" }, "not '-1'" },
        { { "-o", "a.png", "--scale", "4294967298", "がい" }, "not '4294967298'" },
        { { "-o", "a.png", "がい", "--scale" }, "--scale needs a value" },
        { { "-o", "a.png", "--margin", "65", "がい" }, "--margin wants a whole number of pixels from 0 to 64, not '65'" },
        { { "-o", "a.png", "--margin", "1.0", "がい" }, "not '1.0'" },
        { { "-o", "a.png", "--margin", "", "がい" }, "not ''" },
        { { "-o", "a.png", "--margin", "-2", "がい" }, "not '-2'" },
        { { "-o", "a.png", "--margin=0x10", "がい" }, "not '0x10'" },
        { { "-o", "a.png", "がい", "--margin" }, "--margin needs a value" },
        { { "-o", "a.bmp", "--transparent", "がい" }, "kanapix-render: a.bmp: BMP cannot be transparent; write a .png file, or leave out --transparent\n" },
        { { "-o", "a.jpg", "がい" }, "kanapix-render: a.jpg: the name must end in .png or .bmp, or --format must say which\n" },
        { { "-o", "a", "がい" }, "kanapix-render: a: the name must end in .png or .bmp, or --format must say which\n" },
        { { "-o", "a.ｐｎｇ", "がい" }, "kanapix-render: a.ｐｎｇ: the name must end in .png or .bmp, or --format must say which\n" },
        { { "-o", "a.png.txt", "がい" }, "kanapix-render: a.png.txt: the name must end in .png or .bmp, or --format must say which\n" },
        { { "--transparent", "-o", "A.BMP", "がい" }, "A.BMP: BMP cannot be transparent" },
        { { "-o", "a.png", "--transparent=yes", "がい" }, "--transparent takes no value" },
        // The text's share of a pixel is read from its colour: none would be left.
        { { "--transparent", "--text-color", "#123", "--back-color", "112233", "-o", "a.png", "がい" },
            "--transparent needs a text colour other than the background's; both are #112233" },
        { { "--transparent", "--text-color", "#fff", "--batch", "-" }, "both are #FFFFFF" },
        // Nothing would be left to see, as above.
        { { "--transparent", "--text-color", "#00000000", "-o", "a.png", "がい" }, "leaves nothing to see" },
        { { "--text-color", "#FFFFFF00", "--back-color", "transparent", "-o", "a.png", "がい" }, "leaves nothing to see" },
        { { "--text-color", "#80808000", "--back-color", "#FFFFFF00", "--batch", "-" }, "leaves nothing to see" },
        { { "--format", "gif", "-o", "a.png", "がい" }, "--format wants png or bmp, not 'gif'" },
        { { "-o", "a.png", "がい", "--format" }, "--format needs a value" },
        { { "--format", "bmp", "--transparent", "-o", "-", "がい" }, "-: BMP cannot be transparent" },
        { { "--format", "bmp", "--back-color", "#FFFFFF00", "-o", "a.png", "がい" }, "a.png: BMP cannot be transparent" },
        { { "--batch", "list.txt", "がい" }, "--batch takes the texts from its lines" },
        { { "--batch", "list.txt", "-" }, "--batch takes the texts from its lines" },
        { { "--batch", "list.txt", "-o", "a.png" }, "--batch takes the output files from its lines" },
        { { "--batch" }, "--batch needs a value" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments);
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        EXPECT_EQ(outcome.status, 2);
        EXPECT_TRUE(outcome.err.starts_with("kanapix-render: ")) << outcome.err;
        EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << outcome.err;
        // One line, then where to look.
        EXPECT_TRUE(outcome.err.ends_with("\nTry 'kanapix-render --help'.\n")) << outcome.err;
        // Two line breaks in all, with the pointer to --help as the second line, leave exactly one
        // line for the complaint itself.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 2) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        // Many rows name a.png, which would be a valid output by itself, so this shows that the
        // arguments are judged before a file is created.
        EXPECT_TRUE(m_folder.Names().empty());
    }
}

// A value with a line break or a terminal's control sequence in it is
// shown escaped, so that every message stays one line and inert.
TEST_F(RenderCliTest, EchoedValuesStayOnOneLine)
{
    fs::create_directory(m_folder / "folder.png");
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string complaint;
    };
    const Case cases[] = {
        { { "--text-color", "#ff\nf", "-o", "a.png", "がい" }, 2, "not '#ff\\nf'" },
        { { "--back-color", "\x1b[31m", "-o", "a.png", "がい" }, 2, "not '\\x1B[31m'" },
        { { "-o", "a\nb.jpg", "がい" }, 2, " a\\nb.jpg: the name must end in .png or .bmp" },
        { { "-o", "a.png", "--\tbold\r", "がい" }, 2, "unknown option '--\\tbold\\r'" },
        { { "-o", "no\nsuch/\xff\xc2\x85.png", "がい" }, 1, " no\\nsuch/\\xFF\\u0085.png: No such file or directory" },
        { { "--font", "No\nSuch Face", "-o", "a.png", "漢字" }, 0, "no installed font is called 'No\\nSuch Face'" },
        // What would reorder the line on a terminal, or break it.
        { { "-o", "txt.\u202Egnp", "がい" }, 2, " txt.\\u202Egnp: the name must end in .png or .bmp" },
        { { "--font", "No\u2028Such\u2066Face", "-o", "a.png", "漢字" }, 0, "no installed font is called 'No\\u2028Such\\u2066Face'" },
        { { "-o", "a.png", "が\u202Bい" }, 1, "the text holds U+202B, which Shift-JIS cannot write" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << outcome.err;
        const size_t lines = std::count(outcome.err.begin(), outcome.err.end(), '\n');
        EXPECT_EQ(lines, c.status == 2 ? 2u : 1u) << outcome.err; // a usage error adds the Try line
        EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
        EXPECT_EQ(outcome.err.find('\r'), std::string::npos);
        // Finding the escaped form does not rule out the raw character elsewhere in the message,
        // so each is searched for on its own: the line separator, then the embedding, override and
        // isolate that change the direction of text.
        for (const char* raw : { "\u2028", "\u202B", "\u202E", "\u2066" })
            EXPECT_EQ(outcome.err.find(raw), std::string::npos) << outcome.err;
    }
}

// What is no file and no stream is named as such, and stays as it was.
TEST_F(RenderCliTest, AnOutputThatIsNoFileIsRefused)
{
    fs::create_directory(m_folder / "folder.png");
    // O_NONBLOCK is for the read at the end of the test, which would otherwise wait without end on
    // a terminal nothing was written to.
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    // The link gives the terminal a name ending in .png, so the choice of format succeeds and the
    // refusal has to come from what the name leads to.
    fs::create_symlink(ptsname(terminal), m_folder / "tty.png");
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        { "folder.png", "Is a directory" },
        { "tty.png", "a terminal; redirect it, or write to a file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Run({ "-o", c.name, "がい" });
        EXPECT_EQ(outcome.status, 1);
        // The message repeats the name as it was given: tty.png, not the device behind the link.
        EXPECT_EQ(outcome.err, "kanapix-render: cannot save the picture to " + std::string(c.name) + ": " + c.why + "\n");
    }
    char noise[16];
    // A result of -1 means that no byte came through. The errno is left open, since it may be
    // EAGAIN when there is nothing to read or EIO once the other side has been opened and closed
    // again.
    EXPECT_EQ(read(terminal, noise, sizeof noise), -1);
    close(terminal);
    // A save that renames a finished file into place would have put a regular file where the link
    // was, and the link is still there.
    EXPECT_TRUE(fs::is_symlink(m_folder / "tty.png"));
    EXPECT_TRUE(fs::is_empty(m_folder / "folder.png"));
}

// A FIFO, here behind a link, gets the picture as standard output would.
TEST_F(RenderCliTest, AFifoGetsThePictureAndStays)
{
    ASSERT_EQ(mkfifo((m_io / "pipe").c_str(), 0600), 0);
    fs::create_symlink(m_io / "pipe", m_folder / "p.png");
    // The reading end has to be open before the run, because opening a FIFO for writing waits for
    // a reader. O_NONBLOCK lets this open return although there is no writer yet. Nothing is read
    // until the program has ended, so the picture must fit into the pipe's buffer, or the run
    // would block.
    const int reader = open((m_io / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const Outcome outcome = Run({ "-o", "p.png", "がい" });
    std::vector<uint8_t> got;
    uint8_t buffer[4096];
    // The program has ended and closed its writing end, so read returns 0 after the buffered
    // bytes, and the loop stops there.
    for (ssize_t n; (n = read(reader, buffer, sizeof buffer)) > 0;)
        got.insert(got.end(), buffer, buffer + n);
    close(reader);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(SamePixels(test::ReadImage(got), Picture(InProcess("がい", "IPAゴシック"))));
    struct stat status {};
    // lstat does not follow links, so a regular file or a link put in the FIFO's place would show
    // up here.
    EXPECT_EQ(lstat((m_io / "pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    // The link is the sole entry, so no temporary file was left next to it.
    EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "p.png" });
}

// --format chooses the format whatever the name says, standard output included.
TEST_F(RenderCliTest, TheFormatAskedForWinsOverTheName)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string file; // empty: standard output
        bool bmp;
    };
    const Case cases[] = {
        { { "--format", "bmp", "-o", "-", "がい" }, "", true },
        { { "--format", "png", "-o", "-", "がい" }, "", false },
        { { "--format=BMP", "-o", "picture", "がい" }, "picture", true },
        { { "--format", "png", "-o", "named.bmp", "がい" }, "named.bmp", false },
        { { "--format", "bmp", "--format", "png", "-o", "twice.tmp", "がい" }, "twice.tmp", false }, // the last counts
    };
    const GenerationResult expected = InProcess("がい", "");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.err, "");
        const std::vector<uint8_t> bytes = c.file.empty() ? std::vector<uint8_t>(outcome.out.begin(), outcome.out.end())
                                                          : ReadBytes(m_folder / c.file);
        // The name may contradict the content, so the format is judged by the bytes: named.bmp has
        // to hold exactly what the PNG writer gives.
        EXPECT_EQ(bytes, c.bmp ? test::BmpBytes(expected.Picture()) : test::PngBytes(expected.Picture()));
    }
    // A batch's files too.
    const Outcome batch = Run({ "--format", "bmp", "--batch", "-" }, "one\tがい\ntwo.png\tがい\n");
    EXPECT_EQ(batch.status, 0);
    // In the batch's input the output name and the text are separated by a tab. "one" has no
    // ending and "two.png" speaks for PNG, yet --format makes both of them bitmaps.
    EXPECT_EQ(ReadBytes(m_folder / "one"), test::BmpBytes(expected.Picture()));
    EXPECT_EQ(ReadBytes(m_folder / "two.png"), test::BmpBytes(expected.Picture()));
}

// A text that cannot be drawn ends with status 1, not the 2 of wrong usage, and without the line
// that points to --help. The rows bring the text in as an argument or through "-", and both ways
// must lead to the same kind of refusal.
TEST_F(RenderCliTest, RefusedTextIsNamedAndGivesNoPicture)
{
    // Each kana takes two bytes in Shift-JIS, so 65 of them make 130, the first even count above
    // the limit of 128. In UTF-8 they would be 195 bytes, so the number in the message shows which
    // encoding was measured.
    std::string kana65;
    for (int i = 0; i < 65; ++i)
        kana65 += "あ";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string complaint;
    };
    // Byte positions count from 0, so in "ab\xFF" the bad byte is byte 2. "a\nb\nc\nd\n" counts as
    // four lines and not five, since the last line break is dropped first. The row with a NUL
    // passes the length 4 to std::string, as the literal would otherwise end at the NUL.
    const Case cases[] = {
        { { "-o", "a.png", "ぽえ😀ん" }, "", "the text holds U+1F600 (😀), which Shift-JIS cannot write" },
        { { "-o", "a.png", "-" }, "a\xC3\xA9", "U+00E9 (é)" },
        { { "-o", "a.png", kana65 }, "", "the text takes 130 bytes in Shift-JIS; at most 128 fit" },
        { { "-o", "a.png", "-" }, "a\nb\nc\nd\n", "the text has 4 lines; a picture holds at most 3" },
        { { "-o", "a.png", "-" }, "ab\xFF", "the text is not UTF-8 (at byte 2)" },
        { { "-o", "a.png", "-" }, std::string("ab\0c", 4), "the text holds a NUL (U+0000, at byte 2)" },
        { { "-o", "a.png", "¥100" }, "", "the text holds U+00A5 (¥), which Shift-JIS would turn into \\; type the full-width U+FFE5 (￥) instead" },
        { { "-o", "a.png", "-" }, "a‾", "the text holds U+203E (‾), which Shift-JIS would turn into ~; type the full-width U+FFE3 (￣) instead" },
        // Only a mark at the very start is dropped.
        { { "-o", "a.png", "-" }, "a\xEF\xBB\xBF", "U+FEFF" },
        { { "-o", "a.png", "-" }, "\xEF\xBB\xBF\xEF\xBB\xBF", "U+FEFF" },
        // Composed, ヷ is not in Shift-JIS: named as the reader sees it.
        { { "-o", "a.png", "ワ\u3099" }, "", "U+30F7 (ヷ)" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments, c.input);
        SCOPED_TRACE(c.complaint);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_TRUE(outcome.err.starts_with("kanapix-render: ")) << outcome.err;
        EXPECT_NE(outcome.err.find(c.complaint), std::string::npos) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_TRUE(m_folder.Names().empty());
    }
}

TEST_F(RenderCliTest, GenerationMessagesArePrintedByTheirSentence)
{
    // Twenty kana take 40 bytes in Shift-JIS, far below the limit of 128, so it is the width of
    // the line that is refused and not the length of the text.
    std::string tooWide;
    for (int i = 0; i < 20; ++i)
        tooWide += "あ";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        std::string err;
    };
    // An empty argument still counts as a text, so it ends with status 1 here, while leaving the
    // text out altogether is wrong usage with status 2. "\n\n" loses its last line break and is
    // still empty with the other one left.
    const Case cases[] = {
        { { "-o", "a.png", "" }, "", "kanapix-render: the text is empty\n" },
        { { "-o", "a.png", "-" }, "\n\n", "kanapix-render: the text is empty\n" },
        { { "-o", "a.bmp", tooWide }, "", "kanapix-render: a line is too wide for the picture; make the lines shorter\n" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.arguments, c.input);
        EXPECT_EQ(outcome.status, 1);
        // Compared as a whole, so nothing may follow the sentence, neither a second line nor the
        // pointer to --help.
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_TRUE(m_folder.Names().empty());
    }
}

TEST_F(RenderCliTest, AFileThatCannotBeWrittenIsReportedAndTheOldOneKept)
{
    fs::create_directory(m_folder.Path() / "taken.png");
    std::ofstream(m_folder / "old.png") << "old";
    // Replacing by rename would defeat the read-only bit, even for root.
    std::ofstream(m_folder / "read-only.png") << "kept";
    fs::permissions(m_folder / "read-only.png", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // The link leads to the read-only file, so the permission must be judged on the file behind
    // it, while the message still names link.png.
    fs::create_symlink("read-only.png", m_folder / "link.png");
    struct Case {
        const char* name;
        const char* reason;
    };
    const Case cases[] = {
        { "missing/a.png", "No such file or directory" },
        { "taken.png", "Is a directory" },
        { "read-only.png", "Permission denied" },
        { "link.png", "Permission denied" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run({ "-o", c.name, "がい" });
        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(outcome.err, "kanapix-render: cannot save the picture to " + std::string(c.name) + ": " + c.reason + "\n");
    }
    // The same four names as before the runs: the folder "missing" was not created for the output,
    // and no failed save left a temporary file.
    EXPECT_EQ(m_folder.Names(), (std::vector<std::string> { "link.png", "old.png", "read-only.png", "taken.png" }));
    EXPECT_EQ(ReadText(m_folder / "old.png"), "old");
    EXPECT_EQ(ReadText(m_folder / "read-only.png"), "kept");
    // The counterpart to the failures: an existing file that may be written is replaced by the new
    // picture.
    ASSERT_EQ(Run({ "-o", "old.png", "がい" }).status, 0);
    EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "old.png")), Picture(InProcess("がい", ""))));
}

// Standard output by a name of its own gets the picture as "-o -" gives it:
// through a pipe, appended where the shell appends, after what is already
// written where the shell has written; the file is never replaced.
TEST_F(RenderCliTest, StandardOutputByNameIsWrittenAsWithADash)
{
    struct Case {
        const char* what;
        const char* script; // runs "$@", kanapix-render with its arguments, with out.bin at hand
        std::string before; // what out.bin holds before the picture
    };
    // pipefail makes bash report the program's failure; otherwise the status would be that of cat.
    // In the second script the shell opens out.bin for appending. In the third the program
    // inherits a position 4 bytes into the file, so opening the file anew and writing from its
    // start would destroy 0123.
    const Case cases[] = {
        { "a pipe", R"(set -o pipefail; "$@" | cat > out.bin)", "" },
        { "appended", R"(printf old > out.bin; "$@" >> out.bin)", "old" },
        { "after what the shell wrote", R"({ printf 0123; "$@"; } > out.bin)", "0123" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run puts these in front of the program, so bash takes the script, then "bash" as its $0,
        // and finds kanapix-render with its arguments in "$@".
        m_runUnder = { "/bin/bash", "-c", c.script, "bash" };
        std::string dashWrote;
        for (const char* name : { "-", "/dev/stdout", "/proc/self/fd/1", "/dev/fd/1" }) {
            SCOPED_TRACE(name);
            // --format is given because names such as /dev/stdout and /proc/self/fd/1 have no
            // ending to choose a format by.
            const Outcome outcome = Run({ "--format", "png", "-o", name, "がい" });
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.err, "");
            const std::string wrote = ReadText(m_folder / "out.bin");
            // Asserted, since the picture is cut out below from c.before.size() onwards, which
            // would lie past the end if less had been written.
            ASSERT_TRUE(wrote.starts_with(c.before)) << wrote;
            const std::vector<uint8_t> picture(wrote.begin() + static_cast<std::ptrdiff_t>(c.before.size()), wrote.end());
            EXPECT_TRUE(SamePixels(test::ReadImage(picture), Picture(InProcess("がい", ""))));
            // The first name in the list is "-", so its result becomes the reference, and the
            // names after it must give the same bytes, including what the shell wrote before.
            if (dashWrote.empty())
                dashWrote = wrote;
            EXPECT_EQ(wrote, dashWrote);
            // Any other file here, such as a temporary one or one called "-", would mean that the
            // name had been treated as a file to replace.
            EXPECT_EQ(m_folder.Names(), std::vector<std::string> { "out.bin" });
            fs::remove(m_folder / "out.bin");
        }
    }
}

// A terminal takes no picture by any name for it.
TEST_F(RenderCliTest, StandardOutputByNameIsRefusedWhenItIsATerminal)
{
    // Lives through both runs, so Written() at the end sees whatever either of them sent to the
    // terminal, even part of a picture.
    const PseudoTerminal terminal;
    for (const char* name : { "/dev/stdout", "/proc/self/fd/1" }) {
        // The name is passed on by the loop and --format settles the format, so the terminal is
        // the one reason left to refuse.
        const Outcome outcome = Run({ "--format", "png", "-o", name, "がい" }, "", terminal.name.c_str());
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, "kanapix-render: cannot save the picture to " + std::string(name) + ": a terminal; redirect it, or write to a file\n");
    }
    EXPECT_EQ(terminal.Written(), "");
    EXPECT_TRUE(m_folder.Names().empty());
}

// In a folder everyone may write, as /tmp, root follows no other user's link
// and writes over no other user's file.
TEST_F(RenderCliTest, AnotherUsersLinkOrFileInASharedFolderIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to make a link and a file of another user";
    // chown takes a number and needs no account behind it, so any id but root's 0 would serve
    // here.
    constexpr uid_t kOtherUser = 65534;
    fs::create_directory(m_folder / "shared");
    fs::create_directory(m_folder / "private");
    // Mode 01777 is that of /tmp: everyone may create files, and the sticky bit keeps users from
    // removing or renaming each other's. It is set with chmod because create_directory's mode is
    // cut by the umask.
    ASSERT_EQ(chmod((m_folder / "shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod((m_folder / "private").c_str(), 0700), 0);
    std::ofstream(m_folder / "private/secret.png") << "secret";
    ASSERT_EQ(symlink((m_folder / "private/secret.png").c_str(), (m_folder / "shared/link.png").c_str()), 0);
    // lchown changes the link itself. chown would follow it and hand secret.png to the other user,
    // leaving a link that belongs to root and a test of something else.
    ASSERT_EQ(lchown((m_folder / "shared/link.png").c_str(), kOtherUser, kOtherUser), 0);
    std::ofstream(m_folder / "shared/file.png") << "theirs";
    ASSERT_EQ(chown((m_folder / "shared/file.png").c_str(), kOtherUser, kOtherUser), 0);
    struct Case {
        const char* name;
        const char* why;
    };
    const Case cases[] = {
        { "shared/link.png", "another user's link in a shared folder such as /tmp, which is not followed" },
        { "shared/file.png", "another user's file in a shared folder such as /tmp, which is not written to" },
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run({ "-o", c.name, "がい" });
        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(outcome.err, "kanapix-render: cannot save the picture to " + std::string(c.name) + ": " + c.why + "\n");
    }
    // Root could have written to both files, so unchanged contents show that the program held back
    // by itself and was not stopped by permissions.
    EXPECT_EQ(ReadText(m_folder / "private/secret.png"), "secret");
    EXPECT_EQ(ReadText(m_folder / "shared/file.png"), "theirs");
    EXPECT_TRUE(fs::is_symlink(m_folder / "shared/link.png"));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder / "shared"), fs::directory_iterator()), 2); // no temporary file left
}

// A link whose target does not exist yet is followed: the picture appears at pictures/new.png, and
// the link is not replaced by a file of its own.
TEST_F(RenderCliTest, ADanglingLinkGetsItsFileAndStays)
{
    // The target is relative, so it is looked up from the link's own folder. The link may be made
    // before the folder pictures exists, as symlink does not check its target.
    fs::create_symlink("pictures/new.png", m_folder / "link.png");
    fs::create_directory(m_folder / "pictures");
    const Outcome outcome = Run({ "-o", "link.png", "がい" });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(fs::is_symlink(m_folder / "link.png"));
    EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "pictures/new.png")), Picture(InProcess("がい", ""))));
}

TEST_F(RenderCliTest, HelpAndVersion)
{
    // --help wins over everything else, mistakes after it too.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             { "--help" }, { "-h" }, { "-o", "a.png", "がい", "-h" }, { "--help", "--frobnicate", "-o" }, { "--version", "--help" } }) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome help = Run(arguments);
        EXPECT_EQ(help.status, 0);
        // Just the start of the usage text is compared, so the rest of the help may grow without
        // touching this line.
        EXPECT_TRUE(help.out.starts_with("Usage: kanapix-render [options] -o FILE TEXT...\n"));
        // Each of these phrases has to appear word for word, so a change to how the help writes an
        // option has to be made here too. The phrase that is missing is printed when the check
        // fails.
        for (const char* option : { "-o, --output FILE", "--text-color", "--back-color", "--font FACE", "--bold", "--list-fonts",
                 "-h, --help", "-V, --version", "#RRGGBB, RRGGBB, #RGB or #RRGGBBAA", "CSS colour", "--scale N", "--margin PX", "--transparent", "--batch FILE",
                 "kanapix-render [options] --batch FILE" })
            EXPECT_NE(help.out.find(option), std::string::npos) << option;
        EXPECT_EQ(help.err, "");
        EXPECT_TRUE(m_folder.Names().empty());
    }

    for (const char* option : { "--version", "-V" }) {
        const Outcome version = Run({ option });
        EXPECT_EQ(version.status, 0);
        // The version is compared in full, so this line has to change together with the program's
        // version number.
        EXPECT_EQ(version.out, "kanapix-render 1.2.0.1\n");
        EXPECT_EQ(version.err, "");
    }
}

// /dev/full can be opened, but each write to it fails with "No space left on device". Short output
// such as the version may sit in a buffer until the program ends, so the failure may come as late
// as the final flush and must still lead to status 1.
TEST_F(RenderCliTest, AFullStandardOutputIsAnError)
{
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>> {
             { "--list-fonts" }, { "-o", "-", "がい" }, { "--help" }, { "--version" } }) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const Outcome outcome = Run(arguments, "", "/dev/full");
        EXPECT_EQ(outcome.status, 1);
        // Only the start and the end of the message are fixed, so the words between them may
        // differ for a picture and for printed text.
        EXPECT_TRUE(outcome.err.starts_with("kanapix-render: ")) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with("standard output: No space left on device\n")) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
}

// A name no installed font has, or a face the font list does not offer
// (one without Japanese), still gives a picture, in the face of its kind the
// window would use, and the warning names that face.
TEST_F(RenderCliTest, AnUnknownOrUnofferedFontIsReplacedWithAWarning)
{
    struct Case {
        std::string face;
        std::string text;
        std::string warning; // up to "; used"; empty: none
    };
    const Case cases[] = {
        { "No Such Face", "漢字 ABC", "no installed font is called 'No Such Face'" },
        { "MS Mincho", "漢字", "no installed font is called 'MS Mincho'" }, // replaced by an installed mincho
        { "No Such Face", "ぽえーん。", "" }, // kana only: no face was used
        { "IPAGothic", "漢字", "" },
        { "ipa gothic", "漢字", "" }, // fontconfig's way of comparing names
        { "IPAゴシック", "漢字", "" },
        { "DejaVu Sans", "ABC 漢字", "'DejaVu Sans' cannot draw Japanese, so the font list does not offer it" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face + " " + c.text);
        const Outcome outcome = Run({ "-o", "a.png", "--font", c.face, c.text });
        EXPECT_EQ(outcome.status, 0);
        // The replacement is worked out in this process, so the expected warning holds no family
        // name written into the test. Bold is off, as it is in the run.
        const std::string used = CFallbackFont(c.face, false).ResolvedFamily();
        ASSERT_FALSE(used.empty());
        // For "No Such Face" this builds the prefix, "warning: ", the complaint, then "; used '"
        // and the resolved family. Rows with an empty warning must print nothing at all.
        EXPECT_EQ(outcome.err, c.warning.empty() ? "" : "kanapix-render: warning: " + c.warning + "; used '" + used + "' instead\n");
        // InProcess is given the face that was asked for, not its replacement, so the program has
        // to replace it in the same way as the window's code does.
        EXPECT_TRUE(SamePixels(test::ReadImage(ReadBytes(m_folder / "a.png")), Picture(InProcess(c.text, c.face))));
    }
    // A missing mincho must be replaced by a mincho: both names have to lead to the same family,
    // not to a gothic one.
    EXPECT_EQ(CFallbackFont("MS Mincho", false).ResolvedFamily(), CFallbackFont("IPAMincho", false).ResolvedFamily());
}

// Where no installed font draws Japanese (DejaVu alone, as on a bare
// system), a character no face has is refused instead of drawn as a box,
// and --list-fonts says there is nothing to list; kana still make pictures.
TEST_F(RenderCliTest, WithoutAJapaneseFontWhatCannotBeDrawnIsRefused)
{
    // Overwrites the configuration that SetUp wrote, leaving out the test fonts. Run names this
    // file in FONTCONFIG_FILE each time, so the change holds for all runs in this test; the next
    // test gets a new fixture, whose SetUp writes the file again.
    std::ofstream(m_config / "fonts.conf", std::ios::trunc) << "<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                                             << "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                                             << "  <cachedir>" << (m_io / "cache") << "</cachedir>\n"
                                                             << "</fontconfig>\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    };
    const std::string install = "; install a Japanese font, such as fonts-ipafont-gothic\n";
    // The message names the first character that cannot be drawn. In "ぽえーん。漢字ABC" the kana need no
    // font, so it is 漢 and not 字; in "ABC\nかな１" DejaVu covers the letters, which leaves the
    // full-width １.
    const Case cases[] = {
        { { "-o", "a.png", "ぽえーん。漢字ABC" }, 1, "kanapix-render: no installed font can draw U+6F22 (漢)" + install },
        { { "-o", "a.png", "--font", "IPAゴシック", "ABC\nかな１" }, 1, "kanapix-render: no installed font can draw U+FF11 (１)" + install },
        { { "--list-fonts" }, 1, "kanapix-render: no installed font draws Japanese; install one, such as fonts-ipafont-gothic\n" },
        { { "-o", "a.png", "ぽえーん。がいこくご" }, 0, "" },
        { { "-o", "a.png", "ABC ∑" }, 0, "" }, // DejaVu has them
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // Removed before the run and not after it, because refused rows leave no file. The check
        // of existence below then speaks for this run alone, and remove does not mind a file that
        // is not there.
        fs::remove(m_folder / "a.png");
        const Outcome outcome = Run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        if (std::find(c.arguments.begin(), c.arguments.end(), "--font") != c.arguments.end()) {
            EXPECT_TRUE(outcome.err.ends_with(c.err)) << outcome.err; // after the warning about the face
        } else {
            EXPECT_EQ(outcome.err, c.err);
        }
        EXPECT_EQ(fs::exists(m_folder / "a.png"), c.status == 0);
        EXPECT_EQ(outcome.out, "");
    }
    // In Japanese, the window's own sentence.
    m_environment["LC_MESSAGES"] = "ja_JP.UTF-8";
    // LC_ALL would override LC_MESSAGES, but SetUp has taken it away if the test's own environment
    // had it. The expected text is the first line of the window's message, so a change of wording
    // there is followed here.
    EXPECT_EQ(Run({ "-o", "a.png", "漢字" }).err, "kanapix-render: " + Sentence(NoFontDrawsMessage(U'漢')) + "\n");
    EXPECT_EQ(Run({ "--list-fonts" }).err,
        "kanapix-render: 日本語を描けるフォントがインストールされていません。fonts-ipafont-gothic などをインストールしてください\n");
}

// kanapix-render speaks the language of LC_MESSAGES (or what stands for it),
// one language a line: English, or Japanese with the window's own sentences.
TEST_F(RenderCliTest, MessagesAreInTheLanguageOfTheLocale)
{
    struct Locale {
        const char* what;
        std::map<std::string, std::optional<std::string>> environment;
        bool japanese;
    };
    // The rows follow the order in which the variables count: LC_ALL before LC_MESSAGES before
    // LANG. So LANG=ja_JP.UTF-8 alone gives Japanese, but English once LC_MESSAGES=C.UTF-8 stands
    // beside it.
    const Locale locales[] = {
        { "LC_ALL=C.UTF-8", { { "LC_ALL", "C.UTF-8" } }, false },
        { "LC_ALL=ja_JP.UTF-8", { { "LC_ALL", "ja_JP.UTF-8" } }, true },
        { "LANG=ja_JP.UTF-8", { { "LANG", "ja_JP.UTF-8" } }, true },
        { "LANG=ja_JP.UTF-8 LC_MESSAGES=C.UTF-8", { { "LANG", "ja_JP.UTF-8" }, { "LC_MESSAGES", "C.UTF-8" } }, false },
        // The C locale is English whatever LANGUAGE asks, as in every GNU program.
        { "LANG=C LANGUAGE=ja", { { "LANG", "C" }, { "LANGUAGE", "ja" } }, false },
    };
    const std::string tryHelp = "詳しくは 'kanapix-render --help' を実行してください。\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
        int status;
        std::string japanese; // the whole of standard error, or for --help a line of standard output
    };
    // Where the window has a message of its own, Sentence() supplies its first line and the
    // program's hint for the command line follows directly. Sixty W take 60 of the 128 bytes
    // allowed, so that row is refused for its width. The arguments and inputs are ASCII
    // throughout, which the check of the English output relies on.
    const Case cases[] = {
        { { "--scale", "9", "-o", "a.png", "x" }, "", 2,
            "kanapix-render: --scale には 1 から 8 までの整数を指定してください ('9' は使えません)\n" + tryHelp },
        { { "-o", "a.txt", "x" }, "", 2,
            "kanapix-render: " + Sentence(kMessageUnsupportedFormat)
                + "a.txt: 名前の最後を .png か .bmp にするか、--format で形式を指定してください\n" + tryHelp },
        { { "--transparent", "-o", "a.bmp", "x" }, "", 2,
            "kanapix-render: " + Sentence(kMessageBmpNotTransparent)
                + "a.bmp: .png のファイルに書くか、--transparent を外してください\n" + tryHelp },
        { { "-o", "missing/a.png", "x" }, "", 1,
            "kanapix-render: " + Sentence(kMessageSaveFailed) + "missing/a.png: そのようなファイルやディレクトリはありません\n" },
        { { "-o", "a.png", "" }, "", 1, "kanapix-render: " + Sentence(kMessageNoSourceText) + "\n" },
        { { "-o", "a.png", std::string(60, 'W') }, "", 1, "kanapix-render: " + Sentence(kMessageLineTooWide) + "\n" },
        { { "--batch", "-" }, "a.png\tx\\q\nb.png\n", 1,
            "kanapix-render: -:1: TEXT の '\\q' はエスケープではありません (使えるのは \\n、\\t、\\\\ です)\n"
            "kanapix-render: -:2: OUTPUT と TEXT の間にタブがありません\n" },
        { { "--help" }, "", 0, "  --bold                それらの文字を太字で描きます\n" },
    };
    for (const Locale& locale : locales) {
        SCOPED_TRACE(locale.what);
        // All four are taken away first, so nothing is left of SetUp's LC_MESSAGES and LANG or of
        // the locale before. An entry without a value also stops Run from passing on the variable
        // of the same name from the test's own environment.
        for (const char* name : { "LC_ALL", "LANG", "LC_MESSAGES", "LANGUAGE" })
            m_environment[name] = std::nullopt;
        for (const auto& [name, value] : locale.environment)
            m_environment[name] = value;
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.arguments));
            const Outcome outcome = Run(c.arguments, c.input);
            EXPECT_EQ(outcome.status, c.status);
            // --help is the one case that succeeds, and it speaks on standard output; the others
            // complain on standard error.
            const std::string& said = c.status == 0 ? outcome.out : outcome.err;
            // Needed for the English branch: all_of is true for an empty string, so a program that
            // said nothing would pass as English.
            ASSERT_FALSE(said.empty());
            if (!locale.japanese) {
                // Every argument is ASCII, so a byte past it is Japanese in an English line.
                EXPECT_TRUE(std::all_of(said.begin(), said.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; }))
                    << said;
            } else if (c.status == 0) {
                // The Japanese help is checked by one option's line and the usage line, since the
                // case holds just that line and not the whole text.
                EXPECT_NE(said.find(c.japanese), std::string::npos) << said;
                EXPECT_TRUE(said.starts_with("使い方: kanapix-render [オプション] -o FILE TEXT...\n")) << said;
            } else {
                EXPECT_EQ(said, c.japanese);
            }
            // No case may leave a picture, nor may the batch: its first line names a.png, but the
            // unknown escape in the text refuses that line.
            EXPECT_FALSE(fs::exists(m_folder / "a.png"));
        }
    }
}

} // namespace
} // namespace kanapix
