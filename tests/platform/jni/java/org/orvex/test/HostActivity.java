package org.orvex.test;

import android.app.Activity;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import org.orvex.engine.EnginePlayer;

/**
 * A host activity for tests: one method for each SDK entry the engine calls. Every call is
 * recorded as a line such as "login(activity, abc)" (the activity itself reads "activity", a
 * null "null"); a call can be made to throw, and can answer through EnginePlayer.sendMessage on
 * the calling thread or on a new one.
 */
public class HostActivity extends Activity {
    private static final class Answer {
        final String objectName;
        final String methodName;
        final String text;
        final boolean fromOtherThread;

        Answer(String objectName, String methodName, String text, boolean fromOtherThread) {
            this.objectName = objectName;
            this.methodName = methodName;
            this.text = text;
            this.fromOtherThread = fromOtherThread;
        }
    }

    private final List<String> calls = new ArrayList<>();
    private final Map<String, Answer> answers = new HashMap<>();
    private final Set<String> failing = new HashSet<>();
    private final List<Thread> answerThreads = new ArrayList<>();
    private volatile boolean supportExit = true;

    /** Creates an activity and makes it EnginePlayer.currentActivity. */
    public static HostActivity install() {
        HostActivity activity = new HostActivity();
        EnginePlayer.currentActivity = activity;
        return activity;
    }

    public void login(Activity activity) { record("login", activity); }
    public void login(Activity activity, String data) { record("login", activity, data); }
    public void logout(Activity activity) { record("logout", activity); }
    public boolean isSupportExit(Activity activity) {
        record("isSupportExit", activity);
        return supportExit;
    }
    public void exit(Activity activity) { record("exit", activity); }
    public void pay(Activity activity, String data) { record("pay", activity, data); }
    public void expand(Activity activity, String data) { record("expand", activity, data); }
    public void switchcount(Activity activity) { record("switchcount", activity); }
    public void ShowVideoAd() { record("ShowVideoAd"); }
    public void OnEventRegister() { record("OnEventRegister"); }
    public void OnEventUpdateLevel(Activity activity, String data) {
        record("OnEventUpdateLevel", activity, data);
    }
    public void OnEventLogin() { record("OnEventLogin"); }
    public void OnEventPurchase(String data) { record("OnEventPurchase", data); }
    public void OnEventGuide(Activity activity, String data) {
        record("OnEventGuide", activity, data);
    }
    public void OnEventAD(Activity activity, String data) { record("OnEventAD", activity, data); }
    public void UpdateGameArchive(String data, int slot) {
        record("UpdateGameArchive", data, slot);
    }
    public void GetGameArchive(int slot) { record("GetGameArchive", slot); }

    /** What isSupportExit answers from now on. */
    public void setSupportExit(boolean value) { supportExit = value; }

    /** After each call of javaMethod, sends (objectName, methodName, text) to the engine. */
    public synchronized void answerWith(String javaMethod, String objectName, String methodName,
            String text, boolean fromOtherThread) {
        answers.put(javaMethod, new Answer(objectName, methodName, text, fromOtherThread));
    }

    /** Makes every later call of javaMethod throw an IllegalStateException (after recording). */
    public synchronized void failOn(String javaMethod) { failing.add(javaMethod); }

    /** The recorded calls, one a line, oldest first. */
    public synchronized String callLog() { return String.join("\n", calls); }

    public synchronized int callCount() { return calls.size(); }

    public synchronized void clearCalls() { calls.clear(); }

    /** Waits until every answer sent from another thread has been sent. */
    public void awaitAnswers() throws InterruptedException {
        List<Thread> threads;
        synchronized (this) {
            threads = new ArrayList<>(answerThreads);
            answerThreads.clear();
        }
        for (Thread thread : threads) {
            thread.join();
        }
    }

    private void record(String method, Object... args) {
        Answer answer;
        synchronized (this) {
            StringBuilder line = new StringBuilder(method).append('(');
            for (int i = 0; i < args.length; i++) {
                if (i > 0) {
                    line.append(", ");
                }
                Object arg = args[i];
                line.append(arg == this ? "activity" : String.valueOf(arg));
            }
            calls.add(line.append(')').toString());
            if (failing.contains(method)) {
                throw new IllegalStateException(method + " failed");
            }
            answer = answers.get(method);
        }
        if (answer == null) {
            return;
        }
        if (!answer.fromOtherThread) {
            EnginePlayer.sendMessage(answer.objectName, answer.methodName, answer.text);
            return;
        }
        Thread thread = new Thread(
                () -> EnginePlayer.sendMessage(answer.objectName, answer.methodName, answer.text),
                "sdk-answer");
        synchronized (this) {
            answerThreads.add(thread);
        }
        thread.start();
    }
}
