package com.orvatine.wenvarlock;

/**
 * The accelerometer listener. On a device it registers with the sensor manager
 * while the game has it enabled and forwards each sample.
 */
public class GameAccelerometer {
    /** One sample: acceleration along x, y and z, and its time stamp. */
    public static native void onSensorChanged(float x, float y, float z, long timestamp);

    private static volatile boolean enabled;

    static void enable() {
        enabled = true;
    }

    static void disable() {
        enabled = false;
    }

    public static boolean isEnabled() {
        return enabled;
    }
}
