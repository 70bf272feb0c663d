package com.orvatine.wenvarlock.test;

import com.orvatine.wenvarlock.GameAccelerometer;
import com.orvatine.wenvarlock.GameActivity;
import com.orvatine.wenvarlock.GameRenderer;
import com.orvatine.wenvarlock.Wenvarlock;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

/**
 * Runs the game the way the Java side of a device does: load the library, set
 * the paths, create the surface, then frames, touches, keys, sensor samples,
 * pause and resume, a surface re-created after a loss and a resized surface.
 * The content folder holds one document whose root script reports through
 * sendCommand what it sees.
 */
public final class GameScenario {
    static final String PACKAGE_NAME = "com.orvatine.wenvarlock";
    static final int WIDTH = 320;
    static final int HEIGHT = 240;

    // One scene, one layer, one key frame that lasts long enough never to
    // repeat its script during the run; a red line across the middle of the
    // stage shows that frames draw into the surface.
    static final String DOCUMENT =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        + "<FILE_HEADER version=\"1112293681\" fps=\"30\" frameRate=\"1\" rcBack=\"0,0,320,240\" clrBack=\"0\">\n"
        + "<IMPORT_LIBRARIES/>\n<SYMBOLS/>\n<SCENES>\n"
        + "<SCENE name=\"main\"><LAYERS><LAYER name=\"top\"><FRAMES>"
        + "<FRAME name=\"\" length=\"100000\" scriptSizeTotal=\"1\"><SOUND/><SHAPES>"
        + "<SHAPE type=\"1296649728\" name=\"bar\" x=\"0\" y=\"120\" xScale=\"1\" yScale=\"1\" alphaDepth=\"1\" thickness=\"1\" color=\"4294901760\" cx=\"320\" cy=\"0\"/>"
        + "</SHAPES><SCRIPT>"
        + "local ticks = 0\n"
        + "sendCommand('started')\n"
        + "sendCommand('documents ' .. sys.getDocumentPath())\n"
        + "function this:onEnterFrame(dt) ticks = ticks + 1 sendCommand('tick ' .. ticks) end\n"
        + "function this:onMouseDown(x, y) sendCommand(string.format('down %.1f %.1f', x, y)) return true end\n"
        + "function this:onMouseMove(x, y) sendCommand(string.format('move %.1f %.1f', x, y)) return true end\n"
        + "function this:onMouseUp(x, y) sendCommand(string.format('up %.1f %.1f', x, y)) return true end"
        + "</SCRIPT></FRAME></FRAMES></LAYER></LAYERS></SCENE>\n"
        + "</SCENES>\n</FILE_HEADER>\n";

    private GameScenario() {}

    public static void main(String[] args) throws IOException {
        // As on a device: the library by its name, from java.library.path.
        System.loadLibrary("game");
        CalloutProbe.load(System.getProperty("velmora.probe"), System.getProperty("velmora.libgame"));
        Check.equal(0x10004, CalloutProbe.libraryLoadVersion(), "JNI version reported at library load");

        Path content = Files.createTempDirectory("velmora-jvm-");
        try {
            Files.write(content.resolve("velmora.bla"), DOCUMENT.getBytes(StandardCharsets.UTF_8));
            run(content);
        } finally {
            try (Stream<Path> paths = Files.walk(content)) {
                paths.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
    }

    static void frames(int count) {
        for (int i = 0; i < count; ++i) {
            GameRenderer.nativeRender(33);
        }
    }

    static int lastTick() {
        int last = 0;
        for (String command : Wenvarlock.getCommands()) {
            if (command.startsWith("tick ")) {
                last = Math.max(last, Integer.parseInt(command.substring(5)));
            }
        }
        return last;
    }

    // The commands received since the mark, without the per-tick ones.
    static List<String> inputCommandsSince(int mark) {
        List<String> all = Wenvarlock.getCommands();
        List<String> input = new java.util.ArrayList<>();
        for (String command : all.subList(mark, all.size())) {
            if (!command.startsWith("tick ")) {
                input.add(command);
            }
        }
        return input;
    }

    static void run(Path content) {
        Check.equal("", new String(CalloutProbe.packageName(), StandardCharsets.UTF_8),
                    "package name before the paths are set");
        GameActivity.nativeSetPaths(PACKAGE_NAME, content.toString(), 0);
        Check.equal(PACKAGE_NAME, new String(CalloutProbe.packageName(), StandardCharsets.UTF_8),
                    "package name after the paths are set");

        GameRenderer.nativeInit(WIDTH, HEIGHT);
        frames(3);
        List<String> commands = Wenvarlock.getCommands();
        Check.isTrue(commands.contains("started"), "the frame script's command reached Java: " + commands);
        Check.isTrue(commands.contains("documents /data/data/" + PACKAGE_NAME),
                     "the writable folder is named after the package: " + commands);
        Check.isTrue(lastTick() >= 2, "frames step the player: " + commands);
        checkPicture(WIDTH, HEIGHT, "in the first frames");

        // One finger down, moved and lifted; the stage is the surface, so view
        // pixels and stage coordinates agree.
        int mark = Wenvarlock.getCommands().size();
        GameRenderer.nativeTouchesBegin(0, 100f, 50f);
        frames(2);
        GameRenderer.nativeTouchesMove(new int[] {0}, new float[] {110f}, new float[] {60f});
        frames(2);
        GameRenderer.nativeTouchesEnd(0, 110f, 60f);
        frames(2);
        List<String> input = inputCommandsSince(mark);
        Check.isTrue(input.contains("down 100.0 50.0"), "touch down reached the script: " + input);
        Check.isTrue(input.contains("move 110.0 60.0"), "touch move reached the script: " + input);
        Check.isTrue(input.contains("up 110.0 60.0"), "touch up reached the script: " + input);
        Check.isTrue(input.indexOf("down 100.0 50.0") < input.indexOf("up 110.0 60.0"),
                     "down before up: " + input);

        // Pointers the table does not hold change nothing for the script.
        mark = Wenvarlock.getCommands().size();
        GameRenderer.nativeTouchesEnd(2, 5f, 6f);
        GameRenderer.nativeTouchesBegin(7, 30f, 40f);
        GameRenderer.nativeTouchesBegin(1, 200f, 100f);
        frames(2);
        GameRenderer.nativeTouchesMove(new int[] {1, 3}, new float[] {210f, 1f}, new float[] {110f, 2f});
        frames(2);
        input = inputCommandsSince(mark);
        Check.isTrue(input.contains("down 200.0 100.0"), "second pointer down: " + input);
        Check.isTrue(!input.contains("move 210.0 110.0"),
                     "a move naming a pointer that is not down delivers nothing: " + input);
        GameRenderer.nativeTouchesCancel(new int[] {1, 4}, new float[] {220f, 0f}, new float[] {120f, 0f});
        frames(2);
        // The cancelled pointer can begin again.
        mark = Wenvarlock.getCommands().size();
        GameRenderer.nativeTouchesBegin(1, 150f, 90f);
        frames(2);
        GameRenderer.nativeTouchesEnd(1, 150f, 90f);
        frames(2);
        input = inputCommandsSince(mark);
        // A cancel leaves the shell's mouse as it was, so the script sees the
        // new begin as the pointer moving there; the end proves the slot was taken.
        Check.isTrue(input.contains("up 150.0 90.0"), "a cancelled pointer begins again: " + input);
        // Arrays of different lengths and null arrays are not pointers.
        GameRenderer.nativeTouchesMove(new int[] {0, 1}, new float[] {1f}, new float[] {1f, 2f, 3f});
        GameRenderer.nativeTouchesMove(null, null, null);
        GameRenderer.nativeTouchesCancel(new int[0], new float[0], new float[0]);

        Check.equal(false, GameRenderer.nativeKeyDown(4), "keys are not handled");
        Check.equal("", GameRenderer.nativeGetContentText(), "no text input");
        GameRenderer.nativeInsertText("abc");
        GameRenderer.nativeDeleteBackward();
        GameActivity.nativeSetEditTextDialogResult("abc");
        GameActivity.nativeSetEditTextDialogResult(null);
        GameAccelerometer.onSensorChanged(0.5f, -0.25f, 9.8f, 123456789L);

        // Background and back: the game goes on stepping.
        GameRenderer.nativeOnPause();
        GameRenderer.nativeOnResume();
        int before = lastTick();
        frames(3);
        Check.isTrue(lastTick() > before, "frames step after resume");

        // A surface re-created after a loss (a new context), then resized.
        GameRenderer.nativeInit(WIDTH, HEIGHT);
        before = lastTick();
        frames(3);
        Check.isTrue(lastTick() > before, "frames step after the surface was re-created");
        checkPicture(WIDTH, HEIGHT, "after the surface was re-created");
        Check.equal(1, countOf("started"), "a re-created surface does not start the game again");
        GameRenderer.nativeOnSurfaceChanged(WIDTH * 2, HEIGHT * 2);
        before = lastTick();
        frames(3);
        Check.isTrue(lastTick() > before, "frames step after the surface changed");
        // Where the stage lands on a surface of another size is the shell's
        // mapping; here it only matters that frames still draw.
        boolean drawn = false;
        for (int y = 0; y < HEIGHT * 2 && !drawn; ++y) {
            drawn = isRed(CalloutProbe.readPixel(WIDTH / 4, y));
        }
        Check.isTrue(drawn, "the red line is drawn on the resized surface");
        System.out.println("game scenario passed");
    }

    static boolean isRed(int[] rgba) {
        return rgba != null && rgba[0] == 255 && rgba[1] == 0 && rgba[2] == 0;
    }

    static boolean isWhite(int[] rgba) {
        return rgba != null && rgba[0] == 255 && rgba[1] == 255 && rgba[2] == 255;
    }

    // The line lies on the stage's middle row (GL rows count from the bottom;
    // which of the two rows at the middle it covers is the rasteriser's choice);
    // the clear colour is everywhere else.
    static void checkPicture(int width, int height, String when) {
        boolean line = false;
        for (int y = height / 2 - 2; y <= height / 2 + 1; ++y) {
            line |= isRed(CalloutProbe.readPixel(width / 2, y));
        }
        Check.isTrue(line, "the red line is drawn " + when);
        Check.isTrue(isWhite(CalloutProbe.readPixel(width / 2, height / 4)), "the background is white " + when);
        Check.isTrue(isWhite(CalloutProbe.readPixel(width / 4, height * 3 / 4)), "the background is white " + when);
    }

    static int countOf(String command) {
        int count = 0;
        for (String c : Wenvarlock.getCommands()) {
            if (c.equals(command)) {
                ++count;
            }
        }
        return count;
    }
}
