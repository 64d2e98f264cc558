/*
 * Hosts one LV2 plug-in through lilv: it loads the bundle, instantiates the plug-in, feeds it
 * events, transport positions and control values, and hands back what it emits. The constructor
 * wires atom and control ports to buffers kept in Impl, so later calls only change memory that the
 * plug-in reads on its next run. Queue calls append to an open atom sequence; run closes the
 * sequences, connects the audio buffers, processes one block and gathers property changes until
 * takeOutputProperties fetches them. Check ok() after construction and call activate before run.
 * State can be saved, turned into text and restored, and presets can be applied.
 */
#include "Lv2Plugin.h"

#include <cmath>
#include <cstring>
#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

namespace
{
// The keys Ardour adds to its time:Position objects.
constexpr const char* ardourTimeScale = "http://ardour.org/lv2/time#scale";

// Room for the events of one run, well above the plug-in's rsz:minimumSize.
constexpr std::size_t sequenceCapacity = 65536;

// Hands out URIDs for URI strings and turns them back. The deque holds the strings and the hash
// map finds their numbers; one mutex guards both, so they always change together.
class UridMap
{
public:
    // Returns the same id for the same URI on each call and adds a new entry for an unknown one.
    LV2_URID map (const char* uri)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        // The string is stored before the id is taken, so the first URI gets 1, the second 2. Zero
        // is never given out, which LV2 reserves for "no URID".
        uris.emplace_back (uri);
        const auto id = (LV2_URID) uris.size();
        ids.emplace (uris.back(), id);
        return id;
    }

    // The inverse of map: id 1 is read from index 0. Zero and ids not yet handed out give nullptr.
    const char* unmap (LV2_URID id)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

private:
    std::mutex mutex;
    std::deque<std::string> uris;   // grows at the end only, so unmap's strings stay where they are
    std::unordered_map<std::string, LV2_URID> ids;
};

// Atoms must start on a 64-bit boundary, which storage made of 64-bit words ensures. The byte
// count is rounded up, so a request for 10 bytes gives 2 words and size() reports 16.
struct AlignedBuffer
{
    explicit AlignedBuffer (std::size_t bytes) : words ((bytes + 7) / 8, 0) {}
    void* data() noexcept { return words.data(); }
    std::size_t size() const noexcept { return words.size() * 8; }
    std::vector<std::uint64_t> words;
};
} // namespace

// Sole owner of a LilvState, freed with this object. Copying is deleted because two owners would
// free the same state twice.
struct Lv2Plugin::SavedState
{
    explicit SavedState (LilvState* s) : state (s) {}
    ~SavedState() { lilv_state_free (state); }
    SavedState (const SavedState&) = delete;
    SavedState& operator= (const SavedState&) = delete;
    LilvState* state;
};

// Everything the plug-in holds pointers into: features, options, control values and event buffers.
// It lives behind a unique_ptr, so these addresses stay fixed for as long as the instance exists.
struct Lv2Plugin::Impl
{
    std::string error;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    bool active = false;

    std::unique_ptr<UridMap> uridMap = std::make_unique<UridMap>();
    LV2_URID_Map mapFeatureData {};
    LV2_URID_Unmap unmapFeatureData {};
    std::int32_t minBlockLength = 1;
    std::int32_t maxBlockLength = 0;
    std::int32_t nominalBlockLength = 0;
    std::int32_t sequenceSize = (std::int32_t) sequenceCapacity;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, unmapFeature {}, optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    std::vector<std::uint32_t> audioInputPorts, audioOutputPorts;
    // UINT32_MAX marks a port the plug-in doesn't have.
    std::uint32_t atomInputPort = UINT32_MAX, atomOutputPort = UINT32_MAX, timePort = UINT32_MAX;
    bool timeConnected = true;
    std::unordered_map<std::string, std::uint32_t> controlBySymbol;
    int controlPorts = 0;
    std::vector<float> controlValues;   // per port index; every control port is connected to its entry
    std::uint32_t freeWheelingPort = UINT32_MAX;

    AlignedBuffer eventsIn { sequenceCapacity };
    AlignedBuffer timeIn { sequenceCapacity };
    LV2_Atom_Forge timeForge {};
    LV2_Atom_Forge_Frame timeFrame {};
    // True between the first write for a block and the moment run closes the sequence.
    // sequenceOpen does the same for the event input.
    bool timeOpen = false;
    AlignedBuffer eventsOut { sequenceCapacity };
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequenceFrame {};
    bool sequenceOpen = false;

    // Grows with each run until takeOutputProperties empties it.
    std::vector<PropertyChange> outputProperties;

    LV2_URID urid (const char* uri) { return uridMap->map (uri); }

    // Starts the time sequence on first use in a block and does nothing when it is already open,
    // so several events can be appended to one sequence.
    void openTime()
    {
        if (timeOpen)
            return;
        // Setting the buffer moves the write position back to the start, which drops the previous
        // block's events.
        lv2_atom_forge_set_buffer (&timeForge, (std::uint8_t*) timeIn.data(), timeIn.size());
        lv2_atom_forge_sequence_head (&timeForge, &timeFrame, 0);
        timeOpen = true;
    }

    // The forges a position for these ports is written with.
    std::vector<LV2_Atom_Forge*> forgesFor (PositionPort port)
    {
        // A port value other than time or events passes both tests and selects both forges, so the
        // same event is written twice, once into each buffer. Each forge returned has its sequence
        // open and ready for appending.
        std::vector<LV2_Atom_Forge*> list;
        if (port != PositionPort::time)
        {
            openSequence();
            list.push_back (&forge);
        }
        if (port != PositionPort::events)
        {
            openTime();
            list.push_back (&timeForge);
        }
        return list;
    }

    // The counterpart of openTime for the event input, with its own forge, frame and flag.
    void openSequence()
    {
        if (sequenceOpen)
            return;
        lv2_atom_forge_set_buffer (&forge, (std::uint8_t*) eventsIn.data(), eventsIn.size());
        lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);
        sequenceOpen = true;
    }

    // Reads the property changes the plug-in wrote during the last run and appends them to
    // outputProperties. Only patch:Set objects with a URID property and a Float value are kept;
    // other events are skipped.
    void collectOutput()
    {
        const auto* sequence = (const LV2_Atom_Sequence*) eventsOut.data();
        // run marks the buffer as a Chunk beforehand. If the type is not Sequence afterwards, the
        // plug-in wrote no sequence and there is nothing to walk.
        if (sequence->atom.type != urid (LV2_ATOM__Sequence))
            return;

        // Mapped once ahead of the loop, since each lookup takes the map's lock and hashes a
        // string.
        const auto patchSet = urid (LV2_PATCH__Set);
        const auto patchProperty = urid (LV2_PATCH__property);
        const auto patchValue = urid (LV2_PATCH__value);
        const auto atomObject = urid (LV2_ATOM__Object);
        const auto atomUrid = urid (LV2_ATOM__URID);
        const auto atomFloat = urid (LV2_ATOM__Float);

        LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        {
            if (event->body.type != atomObject)
                continue;
            const auto* object = (const LV2_Atom_Object*) &event->body;
            if (object->body.otype != patchSet)
                continue;
            // Both start as null because lv2_atom_object_get leaves the pointer untouched for a
            // key the object lacks. The trailing 0 ends its list of key and pointer pairs.
            const LV2_Atom* property = nullptr;
            const LV2_Atom* value = nullptr;
            lv2_atom_object_get (object, patchProperty, &property, patchValue, &value, 0);
            if (property == nullptr || value == nullptr || property->type != atomUrid || value->type != atomFloat)
                continue;
            const char* name = uridMap->unmap (((const LV2_Atom_URID*) property)->body);
            outputProperties.push_back ({ name != nullptr ? name : "", ((const LV2_Atom_Float*) value)->body });
        }
    }
};

// Converts a sample position into bar and beat at a constant tempo and meter. At 48000 Hz and 120
// bpm, frame 132000 is 5.5 quarter notes: in 4/4 that is bar 1, beat 1.5; in 6/8 it is 11 eighths,
// so bar 1, beat 5. Bars and beats count from zero. sampleRate and beatsPerBar must not be zero.
Lv2Plugin::Position Lv2Plugin::positionAt (std::int64_t frame, double sampleRate, double bpm, bool playing,
                                           int beatsPerBar, int beatUnit)
{
    // Beats of the meter's unit since the start of the timeline.
    const double beats = (double) frame * bpm / (60.0 * sampleRate) * (double) beatUnit / 4.0;
    Position p;
    p.frame = frame;
    p.speed = playing ? 1.0f : 0.0f;
    // Rounding down rather than toward zero keeps barBeat non-negative before the start: beat -1
    // in 4/4 becomes bar -1, beat 3.
    p.bar = (std::int64_t) std::floor (beats / beatsPerBar);
    p.barBeat = (float) (beats - (double) p.bar * beatsPerBar);
    p.beatUnit = beatUnit;
    p.beatsPerBar = (float) beatsPerBar;
    p.beatsPerMinute = (float) bpm;
    return p;
}

// Does all loading and wiring up front. On failure it stores a message and returns early with a
// null instance, which is what ok() tests.
Lv2Plugin::Lv2Plugin (const std::string& bundleFolder, const std::string& pluginUri, double sampleRate,
                      int maxBlockLength)
    : impl (std::make_unique<Impl>())
{
    auto& d = *impl;
    d.world = lilv_world_new();

    std::string bundleUri = "file://" + bundleFolder;
    if (bundleUri.back() != '/')
        bundleUri += '/';

    LilvNode* bundle = lilv_new_uri (d.world, bundleUri.c_str());
    lilv_world_load_specifications (d.world);
    lilv_world_load_plugin_classes (d.world);
    lilv_world_load_bundle (d.world, bundle);
    lilv_node_free (bundle);

    LilvNode* uri = lilv_new_uri (d.world, pluginUri.c_str());
    d.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (d.world), uri);
    lilv_node_free (uri);

    if (d.plugin == nullptr)
    {
        d.error = "no plug-in " + pluginUri + " in " + bundleFolder;
        return;
    }

    // The C callbacks can't capture, so the UridMap travels as the handle and is cast back inside
    // each lambda.
    d.mapFeatureData = { d.uridMap.get(), [] (LV2_URID_Map_Handle h, const char* u) { return ((UridMap*) h)->map (u); } };
    d.unmapFeatureData = { d.uridMap.get(), [] (LV2_URID_Unmap_Handle h, LV2_URID id) { return ((UridMap*) h)->unmap (id); } };

    d.maxBlockLength = maxBlockLength;
    d.nominalBlockLength = maxBlockLength;
    const auto atomInt = d.urid (LV2_ATOM__Int);
    // Options pass their values by address, so the fields pointed to must outlive the instance.
    // The entry with key 0 ends the array.
    d.options = {
        { LV2_OPTIONS_INSTANCE, 0, d.urid (LV2_BUF_SIZE__minBlockLength), sizeof (std::int32_t), atomInt, &d.minBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, d.urid (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t), atomInt, &d.maxBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, d.urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (std::int32_t), atomInt, &d.nominalBlockLength },
        { LV2_OPTIONS_INSTANCE, 0, d.urid (LV2_BUF_SIZE__sequenceSize), sizeof (std::int32_t), atomInt, &d.sequenceSize },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    d.mapFeature = { LV2_URID__map, &d.mapFeatureData };
    d.unmapFeature = { LV2_URID__unmap, &d.unmapFeatureData };
    // Takes the address of the vector's storage, so options must be complete here and must not be
    // resized later.
    d.optionsFeature = { LV2_OPTIONS__options, d.options.data() };
    d.boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    // The list ends with a null pointer, as LV2 expects. It is also passed on when state is saved
    // or restored.
    d.features = { &d.mapFeature, &d.unmapFeature, &d.optionsFeature, &d.boundedFeature, nullptr };

    // Initialising a forge maps the atom type URIs it writes, so the map callback has to be set up
    // first.
    lv2_atom_forge_init (&d.forge, &d.mapFeatureData);
    lv2_atom_forge_init (&d.timeForge, &d.mapFeatureData);

    d.instance = lilv_plugin_instantiate (d.plugin, sampleRate, d.features.data());

    if (d.instance == nullptr)
    {
        d.error = "the plug-in did not instantiate";
        return;
    }

    LilvNode* audioClass = lilv_new_uri (d.world, LV2_CORE__AudioPort);
    LilvNode* atomClass = lilv_new_uri (d.world, LV2_ATOM__AtomPort);
    LilvNode* controlClass = lilv_new_uri (d.world, LV2_CORE__ControlPort);
    LilvNode* inputClass = lilv_new_uri (d.world, LV2_CORE__InputPort);
    LilvNode* freeWheeling = lilv_new_uri (d.world, LV2_CORE__freeWheeling);
    LilvNode* designationKey = lilv_new_uri (d.world, LV2_CORE__designation);
    LilvNode* midiEvent = lilv_new_uri (d.world, LV2_MIDI__MidiEvent);

    const auto numPorts = lilv_plugin_get_num_ports (d.plugin);
    // Sized once, before ports are connected to its elements; growing it later would move the
    // storage and leave the plug-in with dangling pointers.
    d.controlValues.assign (numPorts, 0.0f);
    std::vector<float> defaults (numPorts, 0.0f);
    lilv_plugin_get_port_ranges_float (d.plugin, nullptr, nullptr, defaults.data());

    // Sorts each port by class and connects it to its buffer. Audio ports are only recorded here,
    // because their buffers change with each run.
    for (std::uint32_t i = 0; i < numPorts; ++i)
    {
        const LilvPort* port = lilv_plugin_get_port_by_index (d.plugin, i);
        const bool input = lilv_port_is_a (d.plugin, port, inputClass);

        if (lilv_port_is_a (d.plugin, port, audioClass))
        {
            (input ? d.audioInputPorts : d.audioOutputPorts).push_back (i);
        }
        else if (lilv_port_is_a (d.plugin, port, atomClass))
        {
            if (! input)
            {
                d.atomOutputPort = i;
                lilv_instance_connect_port (d.instance, i, d.eventsOut.data());
            }
            else if (lilv_port_supports_event (d.plugin, port, midiEvent))
            {
                d.atomInputPort = i;
                lilv_instance_connect_port (d.instance, i, d.eventsIn.data());
            }
            else
            {
                d.timePort = i;
                lilv_instance_connect_port (d.instance, i, d.timeIn.data());
            }
        }
        else if (lilv_port_is_a (d.plugin, port, controlClass))
        {
            ++d.controlPorts;
            // lilv reports a missing default as NaN, which is replaced by 0 so that the plug-in
            // doesn't read NaN.
            d.controlValues[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
            lilv_instance_connect_port (d.instance, i, &d.controlValues[i]);
            // Only inputs are listed by symbol, so setControl, control and controlSymbols don't
            // see output controls, although numControlPorts counts them.
            if (input)
                d.controlBySymbol[lilv_node_as_string (lilv_port_get_symbol (d.plugin, port))] = i;

            // The returned node belongs to the caller and is null when the port has no
            // designation.
            if (LilvNode* designation = lilv_port_get (d.plugin, port, designationKey))
            {
                if (lilv_node_equals (designation, freeWheeling))
                    d.freeWheelingPort = i;
                lilv_node_free (designation);
            }
        }
    }

    for (auto* node : { audioClass, atomClass, controlClass, inputClass, freeWheeling, designationKey, midiEvent })
        lilv_node_free (node);
}

// Tears down in reverse: deactivate if still active, free the instance, then free the world that
// owns the plug-in description. Impl's buffers go last, after the plug-in has stopped using them.
Lv2Plugin::~Lv2Plugin()
{
    auto& d = *impl;
    if (d.instance != nullptr)
    {
        if (d.active)
            lilv_instance_deactivate (d.instance);
        lilv_instance_free (d.instance);
    }
    if (d.world != nullptr)
        lilv_world_free (d.world);
}

bool Lv2Plugin::ok() const noexcept { return impl->instance != nullptr; }
const std::string& Lv2Plugin::error() const noexcept { return impl->error; }
int Lv2Plugin::numAudioInputs() const noexcept { return (int) impl->audioInputPorts.size(); }
int Lv2Plugin::numAudioOutputs() const noexcept { return (int) impl->audioOutputPorts.size(); }
int Lv2Plugin::numControlPorts() const noexcept { return impl->controlPorts; }

// Collects the URIs named by the plug-in's patch:writable statements. The strings are copied out
// before the nodes are freed. Without a plug-in the list is empty.
std::vector<std::string> Lv2Plugin::writableProperties() const
{
    std::vector<std::string> result;
    if (impl->plugin == nullptr)
        return result;
    LilvNode* writable = lilv_new_uri (impl->world, LV2_PATCH__writable);
    LilvNodes* values = lilv_plugin_get_value (impl->plugin, writable);
    LILV_FOREACH (nodes, i, values)
        result.emplace_back (lilv_node_as_uri (lilv_nodes_get (values, i)));
    lilv_nodes_free (values);
    lilv_node_free (writable);
    return result;
}

// The flag makes repeated calls harmless and tells the destructor whether to deactivate. Needs an
// instance, so ok() must be true.
void Lv2Plugin::activate()
{
    if (! impl->active)
        lilv_instance_activate (impl->instance);
    impl->active = true;
}

void Lv2Plugin::deactivate()
{
    if (impl->active)
        lilv_instance_deactivate (impl->instance);
    impl->active = false;
}

// Appends a full time:Position to the chosen sequences for the next run. Events are stored in call
// order, not sorted, so queue them with rising atSample, as an atom sequence must be in time
// order.
void Lv2Plugin::queuePosition (const Position& p, std::uint32_t atSample, PositionPort port)
{
    auto& d = *impl;
    for (auto* forge : d.forgesFor (port))
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (forge, atSample);
        lv2_atom_forge_object (forge, &frame, 0, d.urid (LV2_TIME__Position));
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__frame));
        lv2_atom_forge_long (forge, p.frame);
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__speed));
        lv2_atom_forge_float (forge, p.speed);
        lv2_atom_forge_key (forge, d.urid (ardourTimeScale));
        lv2_atom_forge_float (forge, 1.0f);
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__barBeat));
        lv2_atom_forge_float (forge, p.barBeat);
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__bar));
        lv2_atom_forge_long (forge, p.bar);
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__beatUnit));
        lv2_atom_forge_int (forge, p.beatUnit);
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__beatsPerBar));
        lv2_atom_forge_float (forge, p.beatsPerBar);
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (forge, p.beatsPerMinute);
        // Ends the object. Without this, the next event's bytes would be counted into this
        // object's size.
        lv2_atom_forge_pop (forge, &frame);
    }
}

// Sends a shorter position than queuePosition: an absolute beat, speed and tempo, with no frame,
// bar or meter, so the plug-in must work from time:beat alone.
void Lv2Plugin::queueBeatPosition (double beat, float bpm, float speed, std::uint32_t atSample, PositionPort port)
{
    auto& d = *impl;
    for (auto* forge : d.forgesFor (port))
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (forge, atSample);
        lv2_atom_forge_object (forge, &frame, 0, d.urid (LV2_TIME__Position));
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__beat));
        lv2_atom_forge_double (forge, beat);
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__speed));
        lv2_atom_forge_float (forge, speed);
        lv2_atom_forge_key (forge, d.urid (LV2_TIME__beatsPerMinute));
        lv2_atom_forge_float (forge, bpm);
        lv2_atom_forge_pop (forge, &frame);
    }
}

// Queues an event of any atom type with the given bytes as its body, without checking that they
// fit the type.
void Lv2Plugin::queueRawEvent (std::uint32_t atSample, const std::string& typeUri, const void* bytes, std::uint32_t size,
                               PositionPort port)
{
    auto& d = *impl;
    for (auto* forge : d.forgesFor (port))
    {
        lv2_atom_forge_frame_time (forge, atSample);
        // The header carries the unpadded size; the write then pads the body to 8 bytes so the
        // next event stays aligned. A 3-byte body takes 8 bytes but reports 3.
        lv2_atom_forge_atom (forge, size, d.urid (typeUri.c_str()));
        lv2_atom_forge_write (forge, bytes, size);
    }
}

bool Lv2Plugin::hasControl (const std::string& symbol) const { return impl->controlBySymbol.count (symbol) > 0; }

// Stores the value where the connected port reads it on the next run. It is not clamped to the
// port's range, and an unknown symbol is ignored.
void Lv2Plugin::setControl (const std::string& symbol, float value)
{
    const auto found = impl->controlBySymbol.find (symbol);
    if (found != impl->controlBySymbol.end())
        impl->controlValues[found->second] = value;
}

// Gives NaN for an unknown symbol; compare with std::isnan, since NaN never equals itself.
float Lv2Plugin::control (const std::string& symbol) const
{
    const auto found = impl->controlBySymbol.find (symbol);
    return found != impl->controlBySymbol.end() ? impl->controlValues[found->second] : std::nanf ("");
}

// The hash map has no useful order, so the symbols are sorted by port index to give a stable list.
std::vector<std::string> Lv2Plugin::controlSymbols() const
{
    std::vector<std::pair<std::uint32_t, std::string>> byIndex;
    for (const auto& [symbol, index] : impl->controlBySymbol)
        byIndex.emplace_back (index, symbol);
    std::sort (byIndex.begin(), byIndex.end());
    std::vector<std::string> result;
    for (const auto& entry : byIndex)
        result.push_back (entry.second);
    return result;
}

// Lets the plug-in run with a null time port. run reconnects only audio ports, so this lasts;
// positions can still be queued for the time port, but they don't reach the plug-in.
void Lv2Plugin::disconnectTimePort()
{
    if (impl->timePort != UINT32_MAX)
        lilv_instance_connect_port (impl->instance, impl->timePort, nullptr);
    impl->timeConnected = false;
}

// Writes a patch:Set with a Float value to the event input, the same shape that collectOutput
// recognises on the way out.
void Lv2Plugin::queueProperty (const std::string& propertyUri, float value, std::uint32_t atSample)
{
    auto& d = *impl;
    d.openSequence();
    LV2_Atom_Forge_Frame frame;
    lv2_atom_forge_frame_time (&d.forge, atSample);
    lv2_atom_forge_object (&d.forge, &frame, 0, d.urid (LV2_PATCH__Set));
    lv2_atom_forge_key (&d.forge, d.urid (LV2_PATCH__property));
    lv2_atom_forge_urid (&d.forge, d.urid (propertyUri.c_str()));
    lv2_atom_forge_key (&d.forge, d.urid (LV2_PATCH__value));
    lv2_atom_forge_float (&d.forge, value);
    lv2_atom_forge_pop (&d.forge, &frame);
}

void Lv2Plugin::queueMidi (std::uint32_t atSample, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    auto& d = *impl;
    d.openSequence();
    const std::uint8_t bytes[3] = { status, data1, data2 };
    lv2_atom_forge_frame_time (&d.forge, atSample);
    lv2_atom_forge_atom (&d.forge, 3, d.urid (LV2_MIDI__MidiEvent));
    lv2_atom_forge_write (&d.forge, bytes, 3);
}

// Sets the control port designated lv2:freeWheeling, seen by the plug-in on the next run. Does
// nothing if no such port was found.
void Lv2Plugin::setFreeWheeling (bool on) noexcept
{
    if (impl->freeWheelingPort != UINT32_MAX)
        impl->controlValues[impl->freeWheelingPort] = on ? 1.0f : 0.0f;
}

// Processes n samples. inputs and outputs need one buffer for each audio port, in port order. Keep
// n between 1 and the maxBlockLength given to the constructor, since those bounds were announced
// to the plug-in.
void Lv2Plugin::run (const float* const* inputs, float* const* outputs, std::uint32_t n)
{
    auto& d = *impl;
    // Opening before closing gives the plug-in a valid empty sequence when nothing was queued;
    // otherwise it would read the last block's events again. Clearing the flag makes the next
    // queue call start afresh.
    d.openSequence();
    lv2_atom_forge_pop (&d.forge, &d.sequenceFrame);
    d.sequenceOpen = false;
    d.openTime();
    lv2_atom_forge_pop (&d.timeForge, &d.timeFrame);
    d.timeOpen = false;

    // The output sequence offers its whole capacity, as a chunk.
    auto* out = (LV2_Atom_Sequence*) d.eventsOut.data();
    out->atom.type = d.urid (LV2_ATOM__Chunk);
    // The size excludes the atom header: 65536 - 8 = 65528 bytes. It is set before each run
    // because the plug-in overwrites it with the size it used.
    out->atom.size = (std::uint32_t) (d.eventsOut.size() - sizeof (LV2_Atom));

    for (std::size_t k = 0; k < d.audioInputPorts.size(); ++k)
        lilv_instance_connect_port (d.instance, d.audioInputPorts[k], const_cast<float*> (inputs[k]));
    for (std::size_t k = 0; k < d.audioOutputPorts.size(); ++k)
        lilv_instance_connect_port (d.instance, d.audioOutputPorts[k], outputs[k]);

    lilv_instance_run (d.instance, n);
    d.collectOutput();
}

std::vector<Lv2Plugin::PropertyChange> Lv2Plugin::takeOutputProperties()
{
    auto result = std::move (impl->outputProperties);
    // A moved-from vector has an unspecified content, so it is cleared to be sure that the next
    // changes start from an empty list.
    impl->outputProperties.clear();
    return result;
}

// Captures the properties the plug-in saves through its state interface. Returns null if lilv
// can't create a state.
std::shared_ptr<Lv2Plugin::SavedState> Lv2Plugin::saveState()
{
    auto& d = *impl;
    LilvState* state = lilv_state_new_from_instance (
        d.plugin, d.instance, &d.mapFeatureData, nullptr, nullptr, nullptr, nullptr,
        [] (const char*, void*, std::uint32_t* size, std::uint32_t* type) -> const void*
        {
            *size = 0;
            *type = 0;
            // A null value makes lilv leave the port out, so control values are not part of the
            // saved state.
            return nullptr;
        },
        nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, d.features.data());
    return state != nullptr ? std::make_shared<SavedState> (state) : nullptr;
}

// Returns false without touching the plug-in when the state holds no properties. No port callback
// is passed, so control values stay as they are.
bool Lv2Plugin::restoreState (const SavedState& saved)
{
    auto& d = *impl;
    if (saved.state == nullptr || lilv_state_get_num_properties (saved.state) == 0)
        return false;
    lilv_state_restore (saved.state, d.instance, nullptr, nullptr, 0, d.features.data());
    return true;
}

bool Lv2Plugin::restoreStateFromText (const std::string& turtle)
{
    auto& d = *impl;
    LilvState* state = lilv_state_new_from_string (d.world, &d.mapFeatureData, turtle.c_str());
    if (state == nullptr)
        return false;
    // Takes ownership, so the parsed state is freed on return whether or not restoring succeeds.
    const SavedState saved (state);
    return restoreState (saved);
}

// Serialises the state as Turtle, which restoreStateFromText can read back. A failed conversion
// gives an empty string.
std::string Lv2Plugin::stateText (const SavedState& saved)
{
    auto& d = *impl;
    char* text = lilv_state_to_string (d.world, &d.mapFeatureData, &d.unmapFeatureData, saved.state,
                                       "urn:sorvel:test:state", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free (text);
    return result;
}

// The plug-in's own instance pointer, valid only while this object lives; null if instantiation
// failed.
void* Lv2Plugin::handle() const noexcept
{
    return impl->instance != nullptr ? lilv_instance_get_handle (impl->instance) : nullptr;
}

std::string Lv2Plugin::modulePath() const
{
    if (impl->plugin == nullptr)
        return {};
    // The parsed path is allocated by lilv, hence the copy and lilv_free below. A URI that can't
    // be parsed gives an empty path.
    char* path = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_library_uri (impl->plugin)), nullptr);
    std::string result = path != nullptr ? path : "";
    lilv_free (path);
    return result;
}

// Applies a preset by URI, including its control values, which restoreState leaves alone. Returns
// false if no state can be built for the URI.
bool Lv2Plugin::restorePreset (const std::string& presetUri)
{
    auto& d = *impl;
    LilvNode* uri = lilv_new_uri (d.world, presetUri.c_str());
    // Loads the preset's own data into the world first, since the state is then built from what
    // the world holds.
    lilv_world_load_resource (d.world, uri);
    LilvState* state = lilv_state_new_from_world (d.world, &d.mapFeatureData, uri);
    lilv_node_free (uri);
    if (state == nullptr)
        return false;
    lilv_state_restore (state, d.instance,
                        [] (const char* symbol, void* self, const void* value, std::uint32_t size, std::uint32_t)
                        {
                            // Only 4-byte values are passed to setControl; others are skipped. The
                            // copy through memcpy avoids assuming that value is aligned for a
                            // float.
                            if (size == sizeof (float))
                            {
                                float v;
                                std::memcpy (&v, value, sizeof (v));
                                static_cast<Lv2Plugin*> (self)->setControl (symbol, v);
                            }
                        },
                        this, 0, d.features.data());
    lilv_state_free (state);
    return true;
}
