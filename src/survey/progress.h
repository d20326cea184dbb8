// How a long run tells whoever shows it which table is in hand and how far it is.
#pragma once

#include <QString>
#include <functional>

namespace morvel::survey {

class Progress {
public:
    // Gets the table's name and the share of the whole run that is done, from 0 to 1, or kUnknownShare.
    using Listener = std::function<void(const QString& table, double done)>;

    // The share of a step that cannot tell how far it is, such as another program's run.
    static constexpr double kUnknownShare = -1;

    void listen(Listener listener) { listener_ = std::move(listener); }

    // For a run of several programs: what is reported from now on is about part `part`, from 0, of `parts`.
    void setPart(int part, int parts) {
        part_ = part;
        parts_ = parts;
    }

    // Cheap enough for every few thousand records.
    void report(const QString& table, std::size_t done = 0, std::size_t total = 1) const {
        if (listener_) {
            listener_(table, (part_ + (total ? static_cast<double>(done) / total : 0)) / parts_);
        }
    }

    // For a step that cannot tell how far it is: reported a few times a second while it works, so that the
    // window paints and shows that the run is alive.
    void reportWaiting(const QString& table) const {
        if (listener_) {
            listener_(table, kUnknownShare);
        }
    }

private:
    Listener listener_;
    int part_ = 0;
    int parts_ = 1;
};

}  // namespace morvel::survey
