package org.orvex.test;

import android.app.Activity;
import java.util.ArrayList;
import java.util.List;
import org.orvex.engine.EnginePlayer;

/** Methods and fields of every kind the bridge's tests call. */
public class Probe {
    public static Object holder;
    public static String greeting = "hello";
    public static int counter = 7;
    public static Probe lastMade;

    private final String name;

    public Probe() { this("probe"); }

    public Probe(String name) { this.name = name; }

    public static String echo(String text) { return text; }
    public static int twice(int value) { return value * 2; }
    public static boolean invert(boolean value) { return !value; }
    public static String widen(long value) { return Long.toString(value + 1); }
    public static void remember(String text) { greeting = text; }
    public static String nothing() { return null; }
    public static Probe make(String name) { return lastMade = new Probe(name); }
    public static String describe(String text, int number, boolean flag, Object object) {
        return text + "|" + number + "|" + flag + "|" + object;
    }
    public static String nameOf(Probe probe) { return probe == null ? "null" : probe.name; }
    public static String packageOf(Activity activity) { return activity.getPackageName(); }
    public static int units(String text) { return text.length(); }
    public static int codePoint(String text, int index) { return text.codePointAt(index); }
    public static String fromCodePoints(int first, int second) {
        return new String(new int[] {first, second}, 0, 2);
    }
    public static String threadName() { return Thread.currentThread().getName(); }
    public static int liveThreadsNamed(String name) {
        int count = 0;
        for (Thread thread : Thread.getAllStackTraces().keySet()) {
            if (thread.getName().equals(name)) {
                count++;
            }
        }
        return count;
    }
    public static void fail(String message) { throw new IllegalStateException(message); }
    public static byte[] block(int size) { return new byte[size]; }
    public static int blockSize(byte[] block) { return block.length; }

    /** Sends one message to the engine on the calling thread. */
    public static void send(String objectName, String methodName, String text) {
        EnginePlayer.sendMessage(objectName, methodName, text);
    }

    /** Sends `count` numbered messages from each of `threads` new threads; returns after all. */
    public static void sendFromThreads(int threads, int count) throws InterruptedException {
        List<Thread> started = new ArrayList<>();
        for (int t = 0; t < threads; t++) {
            final String object = "thread" + t;
            Thread thread = new Thread(() -> {
                for (int i = 0; i < count; i++) {
                    EnginePlayer.sendMessage(object, "Count", Integer.toString(i));
                }
            });
            started.add(thread);
            thread.start();
        }
        for (Thread thread : started) {
            thread.join();
        }
    }

    public String name() { return name; }
    public String greet(String who, int times, boolean loud) {
        String line = name + " greets " + who + " x" + times;
        return loud ? line.toUpperCase() : line;
    }
    public boolean isNamed(String text) { return name.equals(text); }
    public int nameLength() { return name.length(); }
    public Probe child(String suffix) { return new Probe(name + suffix); }
    public void keep(Object object) { holder = object; }
    public void boom() { throw new UnsupportedOperationException("instance boom from " + name); }

    @Override
    public String toString() { return "Probe(" + name + ")"; }
}
