package com.orvatine.wenvarlock.test;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.TimeUnit;

/**
 * Runs one scenario in a JVM of its own (the game starts once per process)
 * and checks its exit, its output and the native log lines it wrote to
 * standard error, which a process cannot read back from itself.
 *
 * Usage: BridgeTest game | callouts | missing-classes, with the system
 * properties velmora.libgame, velmora.probe, velmora.gamejar, velmora.testjar
 * and java.library.path set; the environment passes on to the scenario.
 */
public final class BridgeTest {
    private static final long TIMEOUT_SECONDS = 120;

    // Signs of trouble in any scenario: JNI misuse found by -Xcheck:jni, a
    // Java exception escaping, sanitizer reports.
    private static final List<String> FORBIDDEN = Arrays.asList(
        "WARNING in native method", "FATAL ERROR in native method", "Exception in thread",
        "ERROR: AddressSanitizer", "runtime error:");

    private BridgeTest() {}

    private static final class Scenario {
        final String name;
        final String mainClass;
        final boolean withGameClasses;
        final List<String> expectedLines;
        final List<String> unexpectedText;

        Scenario(String name, String mainClass, boolean withGameClasses, List<String> expectedLines,
                 List<String> unexpectedText) {
            this.name = name;
            this.mainClass = mainClass;
            this.withGameClasses = withGameClasses;
            this.expectedLines = expectedLines;
            this.unexpectedText = unexpectedText;
        }
    }

    private static final List<Scenario> SCENARIOS = Arrays.asList(
        new Scenario("game", "com.orvatine.wenvarlock.test.GameScenario", true,
                     Arrays.asList(
                         "D/main: Moving touches with id: 0, x=110.000000, y=60.000000",
                         "D/main: Ending touches with id: 0, x=110.000000, y=60.000000",
                         "D/main: Ending touches with id: 2 error",
                         "D/main: Moving touches with id: 1, x=210.000000, y=110.000000",
                         "D/main: Moving touches with id: 3, x=1.000000, y=2.000000",
                         "D/main: Moving touches with id: 3 error",
                         "D/main: Ending touches with id: 1, x=150.000000, y=90.000000"),
                     // The stand-ins for a host without a JVM print commands;
                     // in the library the JNI call-outs must have replaced them.
                     Arrays.asList("Ending touches with id: 7", "command: started")),
        new Scenario("callouts", "com.orvatine.wenvarlock.test.CalloutScenario", true,
                     Arrays.asList(
                         "D/main: language name de",
                         "D/main: language name \u0440\u0443\u0441\u0441\u043a\u0438\u0439",
                         "D/main: language name fr"),
                     Arrays.asList()),
        new Scenario("missing-classes", "com.orvatine.wenvarlock.test.MissingClassesScenario", false,
                     Arrays.asList(),
                     Arrays.asList("language name")));

    private static String property(String name) {
        String value = System.getProperty(name);
        if (value == null || value.isEmpty()) {
            throw new IllegalArgumentException("system property " + name + " is not set");
        }
        return value;
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        if (args.length != 1) {
            System.err.println("usage: BridgeTest <scenario>");
            System.exit(2);
        }
        Scenario scenario = null;
        for (Scenario s : SCENARIOS) {
            if (s.name.equals(args[0])) {
                scenario = s;
            }
        }
        if (scenario == null) {
            System.err.println("unknown scenario " + args[0]);
            System.exit(2);
        }
        System.exit(run(scenario) ? 0 : 1);
    }

    private static boolean run(Scenario scenario) throws IOException, InterruptedException {
        String classPath = scenario.withGameClasses
            ? property("velmora.gamejar") + File.pathSeparator + property("velmora.testjar")
            : property("velmora.testjar");
        List<String> command = new ArrayList<>();
        command.add(System.getProperty("java.home") + File.separator + "bin" + File.separator + "java");
        command.add("-Xcheck:jni");
        // Newer JDKs warn about every library loaded without it.
        command.add("--enable-native-access=ALL-UNNAMED");
        command.add("-Djava.library.path=" + property("java.library.path"));
        command.add("-Dvelmora.libgame=" + property("velmora.libgame"));
        command.add("-Dvelmora.probe=" + property("velmora.probe"));
        command.add("-cp");
        command.add(classPath);
        command.add(scenario.mainClass);

        File out = File.createTempFile("velmora-jvm-out-", ".txt");
        File err = File.createTempFile("velmora-jvm-err-", ".txt");
        try {
            Process process = new ProcessBuilder(command).redirectOutput(out).redirectError(err).start();
            boolean ended = process.waitFor(TIMEOUT_SECONDS, TimeUnit.SECONDS);
            if (!ended) {
                process.destroyForcibly().waitFor();
            }
            String stdout = new String(Files.readAllBytes(out.toPath()), StandardCharsets.UTF_8);
            String stderr = new String(Files.readAllBytes(err.toPath()), StandardCharsets.UTF_8);
            System.out.println("--- " + scenario.name + ": " + String.join(" ", command));
            System.out.print(stdout);
            System.out.println("--- standard error");
            System.out.print(stderr);
            System.out.println("---");

            List<String> problems = new ArrayList<>();
            if (!ended) {
                problems.add("the scenario did not end within " + TIMEOUT_SECONDS
                             + " s (a native thread left attached keeps the VM alive)");
            } else if (process.exitValue() != 0) {
                problems.add("the scenario exited with status " + process.exitValue());
            }
            List<String> lines = Arrays.asList(stderr.split("\\R"));
            for (String expected : scenario.expectedLines) {
                if (!lines.contains(expected)) {
                    problems.add("missing log line: " + expected);
                }
            }
            List<String> unexpected = new ArrayList<>(FORBIDDEN);
            unexpected.addAll(scenario.unexpectedText);
            for (String text : unexpected) {
                if (stderr.contains(text)) {
                    problems.add("unexpected output: " + text);
                }
            }
            for (String problem : problems) {
                System.out.println("FAILED: " + problem);
            }
            if (problems.isEmpty()) {
                System.out.println("PASSED: " + scenario.name);
            }
            return problems.isEmpty();
        } finally {
            out.delete();
            err.delete();
        }
    }
}
