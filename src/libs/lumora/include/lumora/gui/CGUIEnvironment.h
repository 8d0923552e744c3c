#pragma once
// The widget environment. So far it keeps what it is made with and takes no event: there are
// no elements yet to route input to.
#include "lumora/core/IOSOperator.h"
#include "lumora/gui/IGUIEnvironment.h"
#include "lumora/io/IFileSystem.h"
#include "lumora/video/driver/IVideoDriver.h"

#include <boost/intrusive_ptr.hpp>

namespace lumora::gui {

class CGUIEnvironment : public IGUIEnvironment {
public:
    CGUIEnvironment(const boost::intrusive_ptr<io::IFileSystem>& fileSystem,
                    const boost::intrusive_ptr<video::IVideoDriver>& driver,
                    const boost::intrusive_ptr<IOSOperator>& osOperator);
    ~CGUIEnvironment() override;

    video::IVideoDriver* getVideoDriver() const override { return Driver.get(); }
    io::IFileSystem* getFileSystem() const override { return FileSystem.get(); }
    IOSOperator* getOSOperator() const override { return Operator.get(); }

    // True when the event was consumed.
    bool OnEvent(const vnf::CoreEvent& event) override;

protected:
    boost::intrusive_ptr<video::IVideoDriver> Driver;
    boost::intrusive_ptr<io::IFileSystem> FileSystem;
    boost::intrusive_ptr<IOSOperator> Operator;
};

} // namespace lumora::gui
