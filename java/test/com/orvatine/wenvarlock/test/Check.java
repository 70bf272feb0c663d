package com.orvatine.wenvarlock.test;

import java.util.Objects;

/** Assertions for the scenarios: a failed one ends the scenario process with status 1. */
final class Check {
    private Check() {}

    static void fail(String message) {
        System.err.println("CHECK FAILED: " + message);
        System.err.flush();
        System.exit(1);
    }

    static void isTrue(boolean condition, String what) {
        if (!condition) {
            fail(what);
        }
    }

    static void equal(Object expected, Object actual, String what) {
        if (!Objects.equals(expected, actual)) {
            fail(what + ": expected <" + expected + "> but was <" + actual + ">");
        }
    }
}
